#include "store/WineDM.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "store/WineCls.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <memory>
#include <vector>

TWineDataModule* WineDataModule = nullptr;

namespace {
const char* const kSettingFieldsError =
    "Error in Data from Wine (Setting Fields). Please contact Support.";
const char* const kPostingError = "Error in Data from Wine (Posting Updates). Please contact Support.";
const char* const kApplyingError =
    "Error in Data from Wine (Applying Updates). Please contact Support.";
const char* const kNoCurrentWine = "There is no current wine to update.";

template <class F> F* AddWinesField(TClientDataSet& cds, const std::string& column) {
    auto field = std::make_unique<F>();
    field->Name = cds.Name + column;
    field->FieldName = column;
    field->DisplayLabel = column;
    field->Origin = "\"WINES\".\"" + column + "\"";
    return cds.AddField(std::move(field));
}

TStringField* AddString(TClientDataSet& cds, const std::string& column, int size = 20) {
    TStringField* field = AddWinesField<TStringField>(cds, column);
    field->Size = size;
    field->FixedChar = true;
    return field;
}

TMemoField* AddMemo(TClientDataSet& cds, const std::string& column) {
    TMemoField* field = AddWinesField<TMemoField>(cds, column);
    // BLOBs cannot be compared in a WHERE clause, so a memo never helps find the row.
    field->ProviderFlags = pfInUpdate;
    return field;
}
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
    WinesCDSID = AddString(WinesCDS, "ID", 38);
    WinesCDSWINE = AddString(WinesCDS, "WINE", 200);
    WinesCDSVINEYARD = AddString(WinesCDS, "VINEYARD", 100);
    WinesCDSREGION = AddString(WinesCDS, "REGION", 30);
    WinesCDSCOLOUR = AddString(WinesCDS, "COLOUR", 10);
    WinesCDSPURCHASED = AddWinesField<TDateField>(WinesCDS, "PURCHASED");
    WinesCDSPRICE = AddString(WinesCDS, "PRICE");
    WinesCDSVINTAGE = AddString(WinesCDS, "VINTAGE", 4);
    WinesCDSSUPPLIER = AddString(WinesCDS, "SUPPLIER", 30);
    WinesCDSRATING = AddString(WinesCDS, "RATING", 3);
    WinesCDSGRAPE = AddString(WinesCDS, "GRAPE", 30);
    WinesCDSNOTES = AddMemo(WinesCDS, "NOTES");
    WinesCDSTASTEDATE = AddWinesField<TDateField>(WinesCDS, "TASTEDATE");
    WinesCDSIMAGE = AddString(WinesCDS, "IMAGE", 200);
    WinesCDSCOUNTRY = AddString(WinesCDS, "COUNTRY");
    WinesCDSAPPEARANCE = AddString(WinesCDS, "APPEARANCE", 200);
    WinesCDSNOSE = AddString(WinesCDS, "NOSE", 200);
    WinesCDSPALATE = AddString(WinesCDS, "PALATE", 200);
    WinesCDSFOOD = AddString(WinesCDS, "FOOD", 200);
    WinesCDSCONCLUSION = AddString(WinesCDS, "CONCLUSION", 200);
    WinesCDSQUALITY = AddString(WinesCDS, "QUALITY", 10);
    WinesCDSCUSTOM1 = AddString(WinesCDS, "CUSTOM1", 50);
    WinesCDSCUSTOM2 = AddString(WinesCDS, "CUSTOM2", 50);
    WinesCDSCUSTOM3 = AddString(WinesCDS, "CUSTOM3", 50);
    WinesCDSCUSTOMMEMO = AddMemo(WinesCDS, "CUSTOMMEMO");
    // The design's filter text; it applies only once FilterByType turns filtering on.
    WinesCDS.SetFilter("Colour = 'White'");
    WinesCDS.SetFiltered(false);

    WinesDS.Name = "WinesDS";
    WinesDS.SetDataSet(&WinesCDS);
}

TWineDataModule::~TWineDataModule() = default;

void TWineDataModule::SetLogin(const std::string& user, const std::string& password) {
    m_user = user;
    m_password = password;
    WinesIBDatabase.Params = {"user_name=" + m_user, "password=" + m_password};
}

bool TWineDataModule::Connect(const std::string& path) {
    try {
        WinesIBDatabase.DatabaseName = path;
        WinesIBDatabase.SetConnected(true);
        // Committed on its own before the run's transaction starts, so that transaction sees it.
        AddWinesIdIndexOrSayWhyNot(WinesIBDatabase.Attachment());
        WinesIBTable.SetActive(true);
        WinesCDS.SetActive(true);
        WinesCDS.SetIndexFieldNames("Wine");
        // Ordering keeps whichever row the table gave first; the list starts at its top instead.
        WinesCDS.First();
        return true;
    } catch (...) {
        // The caller reports the failure; what was opened stays open.
        return false;
    }
}

std::string TWineDataModule::Text(const char* fieldName) const {
    return Trim(WinesCDS.FieldByName(fieldName)->AsString());
}

void TWineDataModule::SetText(const char* fieldName, const std::string& value) {
    WinesCDS.FieldByName(fieldName)->SetAsString(Trim(value));
}

void TWineDataModule::SetDate(const char* fieldName, TDateTime value) {
    TField* field = WinesCDS.FieldByName(fieldName);
    // An empty date loads as 0; writing 0 back as a date would turn it into 30 December 1899.
    if (value == 0)
        field->Clear();
    else
        field->SetAsDateTime(value);
}

void TWineDataModule::LoadWine(TWineCls& wine) const {
    wine.ID = Text("ID");
    wine.Wine = Text("Wine");
    wine.Vineyard = Text("Vineyard");
    wine.Region = Text("Region");
    wine.Colour = Text("Colour");
    wine.Purchased = WinesCDS.FieldByName("Purchased")->AsDateTime();
    wine.Price = Text("Price");
    wine.Vintage = Text("Vintage");
    wine.Supplier = Text("Supplier");
    wine.Rating = Text("Rating");
    wine.Grape = Text("Grape");
    wine.Notes = Text("Notes");
    wine.TasteDate = WinesCDS.FieldByName("TasteDate")->AsDateTime();
    wine.Image = Text("Image");
}

void TWineDataModule::SaveWine(const TWineCls& wine) {
    LastError.clear();

    // A failure here leaves the fields written so far; the post below still stores them.
    try {
        WinesCDS.Edit();
        SetText("ID", wine.ID);
        SetText("Wine", wine.Wine);
        SetText("Vineyard", wine.Vineyard);
        SetText("Region", wine.Region);
        SetText("Colour", wine.Colour);
        SetDate("Purchased", wine.Purchased);
        SetText("Price", wine.Price);
        SetText("Vintage", wine.Vintage);
        SetText("Supplier", wine.Supplier);
        SetText("Rating", wine.Rating);
        SetText("Grape", wine.Grape);
        SetText("Notes", wine.Notes);
        SetDate("TasteDate", wine.TasteDate);
        SetText("Image", wine.Image);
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

    // The cache has already undone a change the database refused; it is still a failed save.
    try {
        if (WinesCDS.ApplyUpdates(-1) != 0)
            LastError = kApplyingError;
    } catch (...) {
        LastError = kApplyingError;
    }
}

void TWineDataModule::AddWine(const TWineCls& wine) {
    WinesCDS.Append();
    SaveWine(wine);
}

void TWineDataModule::UpdateWine(const TWineCls& wine) {
    // Edit on a cache that shows no row would append one, turning an edit into an addition. A
    // closed cache still goes through the stages, which all fail and say so.
    if (WinesCDS.Active() && WinesCDS.RecordCount() == 0) {
        LastError = kNoCurrentWine;
        return;
    }
    SaveWine(wine);
}

void TWineDataModule::DeleteWine() {
    const std::string id = WinesCDS.FieldByName("ID")->AsString();
    WinesCDS.Delete();
    if (WinesCDS.ApplyUpdates(-1) != 0) {
        // The cache has put the row back; keep it the one the user is looking at, and pass on the
        // database's reason.
        WinesCDS.Locate("ID", id, loCaseInsensitive);
        std::string message = "The wine could not be deleted.";
        for (const std::string& error : WinesCDS.ApplyErrors())
            message += " " + error;
        throw EDatabaseError(message);
    }
}

void TWineDataModule::QuickSearch(const std::string& text) {
    if (text.empty()) {
        // Matches nothing; only a pending edit is posted, as any search does.
        WinesCDS.CheckBrowseMode();
        return;
    }
    const std::vector<const TField*> searched = {WinesCDSWINE, WinesCDSVINEYARD, WinesCDSNOTES,
                                                 WinesCDSREGION, WinesCDSSUPPLIER};
    const std::string folded = LowerCaseAscii(text);
    // The cache keeps no pad blanks; only a text ending in a blank can reach into them, and then
    // the values are padded as AsString pads them.
    std::vector<size_t> padTo(searched.size(), 0);
    if (text.back() == ' ')
        for (size_t i = 0; i < searched.size(); ++i)
            if (const auto* field = dynamic_cast<const TStringField*>(searched[i]); field && field->FixedChar)
                padTo[i] = static_cast<size_t>(std::max(field->Size, 0));
    std::string buffer;
    const int row = WinesCDS.FindVisible(searched, [&](const std::string_view* values) {
        for (size_t i = 0; i < searched.size(); ++i) {
            buffer.assign(values[i]);
            if (buffer.size() < padTo[i])
                buffer.resize(padTo[i], ' ');
            LowerCaseAsciiInPlace(buffer);
            if (buffer.find(folded) != std::string::npos)
                return true;
        }
        return false;
    });
    // When nothing matches, the current row stays current.
    if (row >= 0)
        WinesCDS.SetRecNo(row + 1);
}

void TWineDataModule::FilterByType(TWineType wineType) {
    // The expression first: turning filtering on applies whatever expression is set, so the other
    // order would filter twice.
    switch (wineType) {
    case wtWhite:
        WinesCDS.SetFilter("Colour = 'White'");
        break;
    case wtRed:
        WinesCDS.SetFilter("Colour = 'Red'");
        break;
    case wtRose:
        WinesCDS.SetFilter("Colour = 'Rose'");
        break;
    case wtSparkling:
        WinesCDS.SetFilter("Colour = 'Sparkling'");
        break;
    case wtNone:
    default:
        WinesCDS.SetFilter("");
        break;
    }
    WinesCDS.SetFiltered(true);
}

bool TextContains(const std::string& text, const std::string& value) {
    if (text.empty())
        return false;
    return LowerCaseAscii(value).find(LowerCaseAscii(text)) != std::string::npos;
}
