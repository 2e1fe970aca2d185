#include "store/WineDM.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbEvents.h"
#include "platform/db/FbWatchdog.h"
#include "platform/db/RowCodec.h"
#include "store/WineCls.h"
#include "store/WineStatistics.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

TWineDataModule* WineDataModule = nullptr;

namespace {
const char* const kSettingFieldsError = "Error in Data from Wine (Setting Fields). Please contact Support.";
const char* const kPostingError = "Error in Data from Wine (Posting Updates). Please contact Support.";
const char* const kApplyingError = "Error in Data from Wine (Applying Updates). Please contact Support.";
// The client's isc_login: "Your user name and password are not defined..."
constexpr long kLoginRefused = 335544472;

// The cache's field for one column of WINES, a component named "WinesCDS" + the column.
TField* AddWinesField(TClientDataSet& cds, const TColumnInfo& column) {
    std::unique_ptr<TField> field;
    switch (column.Kind) {
    case TColumnKind::ckText: {
        auto text = std::make_unique<TStringField>();
        text->Size = column.Length;
        text->FixedChar = true;
        field = std::move(text);
        break;
    }
    case TColumnKind::ckDate:
        field = std::make_unique<TDateField>();
        break;
    default:
        field = std::make_unique<TMemoField>();
        // BLOBs cannot be compared in a WHERE clause, so a memo never helps find the row.
        field->ProviderFlags = pfInUpdate;
        break;
    }
    field->Name = cds.Name + column.Name;
    field->FieldName = column.Name;
    field->DisplayLabel = column.Name;
    field->Origin = "\"WINES\".\"" + column.Name + "\"";
    return cds.AddField(std::move(field));
}

template <class F> F* FieldOf(const TClientDataSet& cds, const char* column) {
    auto* field = dynamic_cast<F*>(cds.FieldByName(column));
    if (!field)
        throw EDatabaseError(std::string("Field '") + column + "' is not of the expected kind");
    return field;
}

// Runs a step the journal can do without: its failure, named `stage`, or none.
template <class Step> std::optional<Exception> FailureOf(const std::string& stage, Step step) {
    try {
        WithStage(stage, step);
        return std::nullopt;
    } catch (const Exception& e) {
        return e;
    } catch (const std::exception& e) {
        Exception failure(e.what());
        failure.SetStage(stage);
        return failure;
    }
}

// The database's reasons for refusing changes, one after the other.
std::string Reasons(const std::vector<std::string>& reasons) {
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : " ") + reason;
    return text;
}

// The database's reasons after the message that says what failed.
std::string WithReasons(const std::string& message, const std::vector<std::string>& reasons) {
    return Exception(message, Reasons(reasons), " ").Message();
}

/// Tells the data module's owner each time a bound control may have posted a change.
class TCacheWatch : public TDataLink {
public:
    explicit TCacheWatch(TWineDataModule& dm) : m_dm(dm) {}
    void DataSetScrolled() override { Tell(); }
    void DataSetChanged() override { Tell(); }
    void EditingChanged() override { Tell(); }

private:
    void Tell() {
        if (m_dm.OnCacheChanged)
            m_dm.OnCacheChanged();
    }
    TWineDataModule& m_dm;
};

} // namespace

TWineDataModule::TWineDataModule() {
    SetDesignName("WineDataModule");

    WinesIBDatabase.Name = "WinesIBDatabase";
    WinesIBDatabase.LoginPrompt = false;
    WinesIBDatabase.SQLDialect = 3;
    WinesIBDatabase.PageBuffers = kJournalPageBuffers;
    SetLogin(m_user, m_password);

    WinesIBTransaction.Name = "WinesIBTransaction";
    WinesIBTransaction.SetDefaultDatabase(&WinesIBDatabase);
    WinesIBTransaction.DefaultAction = TTransactionAction::TACommit;

    WinesIBTable.Name = "WinesIBTable";
    WinesIBTable.Database = &WinesIBDatabase;
    WinesIBTable.Transaction = &WinesIBTransaction;
    WinesIBTable.TableName = "WINES";

    WinesProvider.Name = "WinesProvider";
    WinesProvider.DataSet = &WinesIBTable;

    WinesCDS.Name = "WinesCDS";
    WinesCDS.ProviderName = "WinesProvider";
    WinesCDS.SetProvider(&WinesProvider);
    for (const TColumnInfo& column : WinesColumns())
        AddWinesField(WinesCDS, column);
    // The cellar's columns come with the wines (a join on ID) and are written by the cellar writer,
    // never by the statements on WINES.
    WinesIBTable.JoinKey = "ID";
    for (const TColumnInfo& column : CellarColumns()) {
        auto text = std::make_unique<TStringField>();
        text->Size = column.Length;
        text->Name = WinesCDS.Name + column.Name;
        text->FieldName = column.Name;
        text->DisplayLabel = column.Name;
        text->Origin = std::string("\"") + kCellarTable + "\".\"" + column.Name + "\"";
        text->ProviderFlags = 0;
        // Read only while the cellar holds a row.
        text->Optional = true;
        WinesCDS.AddField(std::move(text));
        WinesIBTable.JoinedColumns.push_back({column.Name, column.Length});
    }
    // A save sets every field: found once here, not by name on each save.
    for (const TWineField& wineField : WineFields())
        m_fieldOf.push_back(WinesCDS.FieldByName(wineField.Name));
    WinesCDSID = FieldOf<TStringField>(WinesCDS, "ID");
    WinesCDSWINE = FieldOf<TStringField>(WinesCDS, "WINE");
    WinesCDSVINEYARD = FieldOf<TStringField>(WinesCDS, "VINEYARD");
    WinesCDSREGION = FieldOf<TStringField>(WinesCDS, "REGION");
    WinesCDSCOLOUR = FieldOf<TStringField>(WinesCDS, "COLOUR");
    WinesCDSSUPPLIER = FieldOf<TStringField>(WinesCDS, "SUPPLIER");
    WinesCDSNOTES = FieldOf<TMemoField>(WinesCDS, "NOTES");
    // Under its first year, the grid shows the whole drinking window.
    TField* drinkFrom = WinesCDS.FieldByName("Drink_From");
    const TField* drinkTo = WinesCDS.FieldByName("Drink_To");
    drinkFrom->OnGetDisplayText = [this, drinkFrom, drinkTo](int row) {
        return DrinkWindowText(WinesCDS.TextAt(row, drinkFrom), WinesCDS.TextAt(row, drinkTo));
    };
    // The design's filter text; it applies only once FilterByType turns filtering on.
    WinesCDS.SetFilter("Colour = 'White'");
    WinesCDS.SetFiltered(false);

    WinesDS.Name = "WinesDS";
    WinesDS.SetDataSet(&WinesCDS);

    m_selection = std::make_unique<TWineSelection>(WinesCDS, *WinesCDSWINE);
    m_cacheWatch = std::make_unique<TCacheWatch>(*this);
    m_cacheWatch->SetDataSource(&WinesDS);
}

TWineDataModule::~TWineDataModule() {
    // The listener's thread calls into this module: it ends first.
    m_listener.reset();
    m_watchdog.reset();
    m_cacheWatch->SetDataSource(nullptr);
    // The main window, ended after this module, must not reach it.
    if (WineDataModule == this)
        WineDataModule = nullptr;
}

void TWineDataModule::SetLogin(const std::string& user, const std::string& password) {
    m_user = user;
    m_password = password;
    WinesIBDatabase.Params = {"user_name=" + m_user, "password=" + m_password};
}

// The engine's update conflict, deadlock, lock conflict and lock time-out: another save holds or
// changed the row first; and a duplicate key: another save added the same cellar row first.
bool TWineDataModule::IsRowConflict(const std::exception& e) {
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib)
        return false;
    for (const long code : {335544336L, 335544345L, 335544451L, 335544510L, 335544665L, 335544349L})
        if (ib->HasIBErrorCode(code))
            return true;
    return false;
}

bool TWineDataModule::Connect(const std::string& path) {
    m_winesWithId.reset();
    m_winesWithIdOf = 0;
    m_lastFailure.reset();
    m_indexFailure.reset();
    m_cellarFailure.reset();
    m_historyFailure.reset();
    m_loginRefused = false;
    m_loadAbandoned = false;
    PrepareSharing(path);
    // A long load that still makes progress is no silent server.
    WinesCDS.OnLoadProgress = OnLoadProgress;
    if (m_watchdog)
        WinesCDS.OnLoadProgress = [this](int64_t read) {
            m_watchdog->Kick();
            return !OnLoadProgress || OnLoadProgress(read);
        };
    try {
        WithStage("Connect", [&] {
            WinesIBDatabase.DatabaseName = path;
            WinesIBDatabase.SetConnected(true);
            TServerCall call(*this);
            // Committed on its own before the run's transaction starts, so that transaction sees it.
            // A journal that may not be changed opens without them.
            m_indexFailure = FailureOf("Add Index", [&] { AddWinesIdIndex(WinesIBDatabase.Attachment()); });
            m_cellarFailure = FailureOf("Add Cellar", [&] { AddCellarTable(WinesIBDatabase.Attachment()); });
            // The history counts the cellar's bottles: without a cellar it has nothing to keep.
            m_historyFailure = m_cellarFailure ? m_cellarFailure : FailureOf("Add History", [&] {
                AddHistoryTables(WinesIBDatabase.Attachment());
            });
            PreparePictures();
            StartSharing();
            ChooseCellarJoin();
            m_cellarWriter.Reset(!m_cellarFailure ? &WinesIBDatabase.Attachment() : nullptr,
                                 !WinesIBTable.JoinTable.empty());
            m_history.Reset(!m_historyFailure ? &WinesIBDatabase.Attachment() : nullptr);
            WinesProvider.AfterChange = [this](const std::vector<TDeltaField>& fields,
                                               const TDeltaRecord& change, FbTransaction& tra) {
                try {
                    const bool cellarRow = m_cellarWriter.Write(fields, change, tra);
                    m_history.Write(fields, change, tra);
                    // The count this save wrote may come from a cache behind the server.
                    if (Shared() && change.Kind != TUpdateKind::ukDelete &&
                        (cellarRow || (m_history.Written() & 2)))
                        m_cellarWriter.SettleBottles(change, tra);
                    WritePictureChange(fields, change, tra);
                    if (Shared())
                        WriteChangeRows(fields, change, tra);
                } catch (const std::exception& e) {
                    if (IsRowConflict(e))
                        m_saveConflict = true;
                    throw;
                }
            };
            WinesIBTable.SetActive(true);
            WinesCDS.SetActive(true);
            WinesCDS.SetIndexFieldNames("Wine");
            // A history that cannot be made ready now says why at its first save.
            FailureOf("Prepare History", [&] { m_history.PrepareSaves(WinesIBTransaction.Handle()); });
            m_selection->Apply();
            // Ordering keeps whichever row the table gave first; the list starts at its top instead.
            WinesCDS.First();
            // The first wine read again after another's save then finds its rows at once.
            if (Shared())
                WinesCDS.PrepareRefreshKey("ID");
        });
        // Outside the watchdog's span: the listener waits for its own attachment.
        StartListener();
        return true;
    } catch (const ELoadAbandoned& e) {
        m_loadAbandoned = true;
        m_lastFailure = e;
    } catch (const EIBError& e) {
        m_loginRefused = e.IBErrorCode() == kLoginRefused;
        m_lastFailure = e;
    } catch (const Exception& e) {
        // The caller reports the failure; what was opened stays open.
        m_lastFailure = e;
    } catch (const std::exception& e) {
        KeepFailure("Connect", e.what());
    } catch (...) {
        KeepFailure("Connect", "Unknown failure");
    }
    return false;
}

void TWineDataModule::KeepFailure(const std::string& stage, const std::string& reason) {
    m_lastFailure = Exception(reason);
    m_lastFailure->SetStage(stage);
}

void TWineDataModule::ChooseCellarJoin() {
    bool any = false;
    if (!m_cellarFailure && Shared()) {
        // Another computer may fill the cellar while this one has the journal open.
        any = true;
    } else if (!m_cellarFailure) {
        // A journal whose cellar holds nothing reads no cellar: its wines load as fast as before.
        FbTransaction tra(WinesIBDatabase.Attachment());
        FbStatement first(WinesIBDatabase.Attachment(), tra,
                          std::string("SELECT FIRST 1 ") + QuoteIdentifier("ID") + " FROM " +
                              QuoteIdentifier(kCellarTable));
        any = first.Open(tra)->Fetch();
    }
    WinesIBTable.JoinTable = any ? kCellarTable : "";
}

int TWineDataModule::WinesWithId(const std::string& id) {
    // Prepared once per attachment: every delete asks, and its text costs more than its answer.
    FbAttachment& att = WinesIBDatabase.Attachment();
    if (!m_winesWithId || m_winesWithIdOf != WinesIBDatabase.Generation()) {
        m_winesWithId = std::make_unique<FbStatement>(att, WinesIBTransaction.Handle(),
                                                      "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM " +
                                                          QuoteIdentifier("WINES") + " WHERE " +
                                                          QuoteIdentifier("ID") + " = ?");
        m_winesWithIdOf = WinesIBDatabase.Generation();
    }
    m_winesWithId->SetText(0, Trim(id));
    auto cursor = m_winesWithId->Open(WinesIBTransaction.Handle());
    if (!cursor->Fetch() || cursor->Values()[0].IsNull)
        return 0;
    return std::stoi(std::string(cursor->Values()[0].Text));
}

int64_t TWineDataModule::ShownBottles() {
    // The table holds whole numbers.
    return WinesCDS.Active() ? static_cast<int64_t>(WinesCDS.SumVisible(WinesCDS.FieldByName("Bottles"))) : 0;
}

void TWineDataModule::CreateJournal(const std::string& path) {
    CreateWineJournal(WinesIBDatabase.Client(), path);
}

TField* TWineDataModule::CacheField(const TWineField& wineField) const {
    return m_fieldOf[static_cast<size_t>(&wineField - WineFields().data())];
}

void TWineDataModule::SetField(const TWineField& wineField, const TWineCls& wine) {
    TField* field = CacheField(wineField);
    if (!wineField.IsDate()) {
        std::string value = Trim(wine.*wineField.Text);
        if (wineField.Table == TWineTable::twCellar) {
            // Without its table the cellar has nothing to keep.
            if (m_cellarFailure)
                return;
            // A bottle is 750 ml unless it says otherwise.
            if (wineField.Text == &TWineCls::SizeMl && value.empty() && wine.HasCellar())
                value = "750";
        }
        // A text the user left as it was keeps its stored bytes (blanks and control characters at
        // its ends included), and a NULL stays NULL.
        if (value == Trim(field->AsString()))
            return;
        field->SetAsString(value);
        return;
    }
    const TDateTime value = wine.*wineField.Date;
    // An empty date loads as 0; writing 0 back as a date would turn it into 30 December 1899.
    if (value == 0)
        field->Clear();
    else if (field->IsNull() || DateOf(field->AsDateTime()) != DateOf(value))
        field->SetAsDateTime(value);
}

void TWineDataModule::LoadWine(TWineCls& wine) const {
    for (const TWineField& wineField : WineFields()) {
        const TField* field = CacheField(wineField);
        if (wineField.IsDate())
            wine.*wineField.Date = field->AsDateTime();
        else
            wine.*wineField.Text = Trim(field->AsString());
    }
}

namespace {
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
} // namespace

std::vector<std::string> TWineDataModule::HeldValues(const std::string& fieldName) {
    if (!WinesCDS.Active())
        return {};
    const TField* field = WinesCDS.FieldByName(fieldName);
    // Looked up by view, so a row costs no copy of its value.
    std::unordered_map<std::string, int, TTextHash, std::equal_to<>> counts;
    WinesCDS.FindVisible({field}, [&counts](const std::string_view* values) {
        std::string_view value = values[0];
        while (!value.empty() && static_cast<unsigned char>(value.front()) <= 32)
            value.remove_prefix(1);
        while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32)
            value.remove_suffix(1);
        if (value.empty())
            return false;
        if (auto it = counts.find(value); it != counts.end())
            ++it->second;
        else
            counts.emplace(std::string(value), 1);
        return false; // every row is counted
    });
    std::vector<std::pair<std::string, int>> held(counts.begin(), counts.end());
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::string> values;
    values.reserve(held.size());
    for (auto& [value, count] : held)
        values.push_back(std::move(value));
    return values;
}

void TWineDataModule::SaveWine(const TWineCls& wine) {
    LastError.clear();
    ++m_journalWrites;
    BeginPictureSave(wine);

    // A failure here leaves the fields written so far; the post below still stores them.
    try {
        WinesCDS.Edit();
        for (const TWineField& field : WineFields())
            SetField(field, wine);
    } catch (...) {
        LastError = kSettingFieldsError;
    }

    try {
        WinesCDS.Post();
    } catch (...) {
        LastError = kPostingError;
        // A row left in edit would be posted by the next cursor move or apply; drop it instead.
        try {
            if (WinesCDS.State() == TDataSetState::dsEdit || WinesCDS.State() == TDataSetState::dsInsert)
                WinesCDS.Cancel();
        } catch (...) {
        }
    }

    // The cache has already undone a change the database refused; it is still a failed save, and
    // the user needs the database's reason to do anything about it.
    try {
        if (WinesCDS.ApplyUpdates(-1) != 0) {
            LastError = WithReasons(kApplyingError, WinesCDS.ApplyErrors());
            if (Shared())
                NoteApplyConflict();
        }
    } catch (...) {
        LastError = kApplyingError;
    }
    EndPictureSave(wine);
}

std::optional<TWineCls> TWineDataModule::NextUndelete() const {
    if (m_deleted.empty())
        return std::nullopt;
    TWineCls wine;
    for (const TWineField& wineField : WineFields()) {
        const TField* field = CacheField(wineField);
        if (wineField.IsDate())
            wine.*wineField.Date = WinesCDS.ImageDate(m_deleted.back().Image, field);
        else
            wine.*wineField.Text = Trim(WinesCDS.ImageText(m_deleted.back().Image, field));
    }
    return wine;
}

bool TWineDataModule::HasUnsavedEdit() const {
    return WinesCDS.Active() && WinesCDS.State() == TDataSetState::dsBrowse && WinesCDS.ChangeCount() > 0;
}

void TWineDataModule::SaveNotesOnce() {
    if (!WinesCDS.Active())
        return;
    WinesCDS.CheckBrowseMode();
    if (WinesCDS.ChangeCount() == 0)
        return;
    if (WinesCDS.ApplyUpdates(-1) > 0)
        throw EDatabaseError("The notes could not be saved", WinesCDS.ApplyErrors().front(), ": ");
}

std::vector<std::string> TWineDataModule::ColumnValues(const std::string& column) const {
    const TField* field = WinesCDS.FindField(column);
    return field ? WinesCDS.DistinctValues(field) : std::vector<std::string>();
}

TImportSummary TWineDataModule::ImportWines(const std::string& file, const TImportProgress& progress) {
    ++m_journalWrites;
    // The import writes tastings through statements of its own.
    m_history.ForgetTastings();
    m_lastFailure.reset();
    SaveNotes();
    FbAttachment& att = WinesIBDatabase.Attachment();
    FbTransaction& tra = WinesIBTransaction.Handle();
    // The import joins the run's transaction, as every change of the window does, under a savepoint
    // that undoes all of it when anything fails or the user cancels.
    att.Execute(tra, "SAVEPOINT WINE_IMPORT");
    TImportSummary summary;
    try {
        summary = WithStage("Import", [&] { return ::ImportWines(att, tra, file, progress); });
        att.Execute(tra, "RELEASE SAVEPOINT WINE_IMPORT");
    } catch (...) {
        try {
            att.Execute(tra, "ROLLBACK TO SAVEPOINT WINE_IMPORT");
        } catch (const std::exception&) {
        }
        throw;
    }
    // Durable at once, as every save of the window is: a crash later loses none of it.
    tra.CommitRetaining();
    try {
        // The cache reads every row again in the same transaction: the new wines take their places
        // by name, and the type filter in force stays.
        WithStage("Reload", [&] {
            ChooseCellarJoin();
            m_cellarWriter.Reset(!m_cellarFailure ? &WinesIBDatabase.Attachment() : nullptr,
                                 !WinesIBTable.JoinTable.empty());
            WinesCDS.Close();
            WinesCDS.Open();
            m_selection->Apply();
        });
    } catch (const Exception& e) {
        m_lastFailure = e;
    } catch (const std::exception& e) {
        KeepFailure("Reload", e.what());
    }
    return summary;
}

uint64_t TWineDataModule::ExportWines(const std::string& file, TExportFormat format,
                                      const TExportOptions& options) {
    return WithStage("Export", [&] {
        if (IsSameFile(file, WinesIBDatabase.DatabaseName))
            throw Exception(file + " is the journal itself; choose another file");
        SaveNotes();
        return ::ExportWines(WinesIBDatabase.Attachment(), WinesIBTransaction.Handle(), format, file,
                             options);
    });
}

double TWineDataModule::ShownValue() {
    if (!WinesCDS.Active())
        return 0;
    const std::vector<const TField*> fields = {
        WinesCDS.FieldByName("Bottles"), WinesCDS.FieldByName("Bottle_Value"), WinesCDS.FieldByName("Price")};
    double total = 0;
    WinesCDS.ForEachVisible(fields, [&total](const TRowValue* v) {
        if (v[0].isNull)
            return;
        const std::optional<double> bottles = ReadPrice(v[0].text);
        if (!bottles || *bottles <= 0)
            return;
        std::optional<double> value = ReadPrice(v[1].text);
        if (!value)
            value = ReadPrice(v[2].text);
        if (value)
            total += *bottles * *value;
    });
    return total;
}
