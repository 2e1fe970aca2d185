#include "platform/core/DateTime.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WineHistoryWriter.h"
#include "store/WineImportHistory.h"
#include "store/WinesSchema.h"

namespace {

// Whether two tastings show alike in WINES: the same date, rating and sheet.
bool SameSheet(const TTasting& a, const TTasting& b) {
    for (const TWineField* f : TableFields(TWineTable::twTastings)) {
        if (!*f->ShownIn)
            continue;
        if (f->TastingDate ? DateOf(a.*f->TastingDate) != DateOf(b.*f->TastingDate)
                           : TrimmedText(a.*f->TastingText) != TrimmedText(b.*f->TastingText))
            return false;
    }
    return true;
}

// Whether a movement is the purchase WINES shows: the same date, price and source.
bool SamePurchase(const TMovement& a, const TMovement& b) {
    if (a.Kind != b.Kind)
        return false;
    for (const TWineField* f : TableFields(TWineTable::twCellarLog)) {
        if (!*f->ShownIn)
            continue;
        if (f->MovementDate ? DateOf(a.*f->MovementDate) != DateOf(b.*f->MovementDate)
                            : TrimmedText(a.*f->MovementText) != TrimmedText(b.*f->MovementText))
            return false;
    }
    return true;
}

} // namespace

THistoryWriter::THistoryWriter(FbAttachment& att, FbTransaction& tra, TImportSummary& summary)
    : m_att(att), m_tra(tra), m_summary(summary), m_writer(std::make_unique<TWineHistoryWriter>()) {
    if (!HasHistoryTables(att, tra))
        throw Exception("the journal has no tables for tastings and bottles (TASTINGS, CELLAR_LOG): it may "
                        "not be changed, or was made by a program that cannot add them");
    m_writer->Reset(&att);
}

THistoryWriter::~THistoryWriter() = default;

bool THistoryWriter::Exists(std::unique_ptr<FbStatement>& select, TWineTable table, const std::string& key) {
    if (!select) {
        const TOwnedTable& owned = OwnedTable(table);
        select = std::make_unique<FbStatement>(m_att, m_tra,
                                               "SELECT 1 FROM " + QuoteIdentifier(owned.Name) + " WHERE " +
                                                   QuoteIdentifier(owned.Key) + " = ?");
    }
    select->SetText(0, key);
    return select->Open(m_tra)->Fetch();
}

bool THistoryWriter::AddTasting(TTasting tasting) {
    if (tasting.Key.empty())
        tasting.Key = NameGuid(tasting.Origin);
    if (Exists(m_tastingKey, TWineTable::twTastings, tasting.Key)) {
        ++m_summary.TastingsSkipped;
        return false;
    }
    // The sheet WINES showed before is the wine's first tasting, kept once the file is read, unless
    // one of the file's tastings is that sheet (our own export of the wine's latest).
    if (m_tasted.insert(tasting.WineID).second && m_writer->State(m_tra, tasting.WineID).Tastings == 0)
        if (const std::optional<TWineCls> wine = Wine(tasting.WineID); wine && WineHasTasting(*wine))
            m_sheets[tasting.WineID] = TastingOfWine(*wine);
    if (const auto sheet = m_sheets.find(tasting.WineID);
        sheet != m_sheets.end() && SameSheet(sheet->second, tasting))
        m_sheets.erase(sheet);
    m_writer->InsertTasting(m_tra, tasting);
    ++m_summary.TastingsAdded;
    return true;
}

bool THistoryWriter::AddMovement(TMovement movement) {
    if (movement.Key.empty())
        movement.Key = NameGuid(movement.Origin);
    if (Exists(m_movementKey, TWineTable::twCellarLog, movement.Key)) {
        ++m_summary.MovementsSkipped;
        return false;
    }
    // A purchase WINES showed before its history began is the wine's first movement, kept once the
    // file is read, unless one of the file's movements is that purchase.
    if (m_moved.insert(movement.WineID).second) {
        const TBottleState state = m_writer->State(m_tra, movement.WineID);
        if (state.Movements == 0)
            if (const std::optional<TWineCls> wine = Wine(movement.WineID)) {
                const TMovement opening = OpeningMovement(*wine, state.OnHand, Date());
                if (opening.Kind == kBought)
                    m_openings[movement.WineID] = opening;
            }
    }
    if (const auto opening = m_openings.find(movement.WineID);
        opening != m_openings.end() && SamePurchase(opening->second, movement))
        m_openings.erase(opening);
    m_writer->InsertMovement(m_tra, movement);
    ++m_summary.MovementsAdded;
    return true;
}

std::optional<TWineCls> THistoryWriter::Wine(const std::string& id) {
    const std::vector<const TWineField*> fields = TableFields(TWineTable::twWines);
    if (!m_selectWine) {
        std::string sql;
        for (const TWineField* f : fields)
            sql += (sql.empty() ? "SELECT FIRST 1 " : ", ") + QuoteIdentifier(f->ColumnName());
        m_selectWine = std::make_unique<FbStatement>(m_att, m_tra,
                                                     sql + " FROM " + QuoteIdentifier("WINES") + " WHERE " +
                                                         QuoteIdentifier("ID") + " = ?");
    }
    m_selectWine->SetText(0, id);
    std::unique_ptr<FbCursor> cursor = m_selectWine->Open(m_tra);
    if (!cursor->Fetch())
        return std::nullopt;
    TWineCls wine;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TColumnValue& v = cursor->Values()[i];
        if (v.IsNull)
            continue;
        if (fields[i]->Date)
            wine.*fields[i]->Date = v.Days;
        else if (fields[i]->Text)
            wine.*fields[i]->Text = TrimmedText(v.Text);
    }
    return wine;
}

// WINES shows the latest row of `table` in the columns the field table names (for a movement, the
// latest "Bought"); nothing changes when there is none.
void THistoryWriter::ShowLatest(std::unique_ptr<FbStatement>& update, TWineTable table,
                                const std::string& id) {
    const TWineHistory history = m_writer->Read(m_tra, id);
    const TTasting* tasting = history.Tastings.empty() ? nullptr : &history.Tastings.front();
    const TMovement* bought = nullptr;
    for (const TMovement& m : history.Movements)
        if (!bought && m.Kind == kBought)
            bought = &m;
    if (table == TWineTable::twTastings ? !tasting : !bought)
        return;
    std::vector<const TWineField*> shown;
    for (const TWineField* f : TableFields(table))
        if (*f->ShownIn)
            shown.push_back(f);
    if (!update) {
        std::string sql;
        for (const TWineField* f : shown)
            sql +=
                (sql.empty() ? "" : ", ") + QuoteIdentifier(FindWineField(f->ShownIn)->ColumnName()) + " = ?";
        update = std::make_unique<FbStatement>(m_att, m_tra,
                                               "UPDATE " + QuoteIdentifier("WINES") + " SET " + sql +
                                                   " WHERE " + QuoteIdentifier("ID") + " = ?");
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const int index = static_cast<int>(i);
        const TWineField& f = *shown[i];
        const TDateTime date = tasting && table == TWineTable::twTastings
                                   ? (f.TastingDate ? tasting->*f.TastingDate : 0)
                                   : (f.MovementDate ? bought->*f.MovementDate : 0);
        if (f.IsDate()) {
            if (date)
                update->SetDate(index, static_cast<int>(date));
            else
                update->SetNull(index);
            continue;
        }
        std::string text =
            table == TWineTable::twTastings ? tasting->*f.TastingText : bought->*f.MovementText;
        const TWineField& column = *FindWineField(f.ShownIn);
        if (column.Width > 0)
            CutToWidth(text, static_cast<size_t>(column.Width));
        update->SetText(index, text);
    }
    update->SetText(static_cast<int>(shown.size()), id);
    update->Execute(m_tra);
}

// The bottles on hand stay as the journal (and the service's list before it) counted them: the
// difference to the movements is one "Counted" movement of the imports', under a key of the wine's,
// which a later import of more of its history recounts instead of adding another.
void THistoryWriter::Rebalance(const std::string& id) {
    const std::string key = NameGuid("import count " + id);
    m_writer->DeleteMovement(m_tra, id, key);
    const TBottleState state = m_writer->State(m_tra, id);
    if (state.Sum == state.OnHand)
        return;
    TMovement counted;
    counted.Key = key;
    counted.WineID = id;
    counted.Date = Date();
    counted.Count = static_cast<int>(state.OnHand - state.Sum);
    counted.Kind = kCounted;
    counted.Origin = "import: the bottles on hand";
    m_writer->InsertMovement(m_tra, counted);
    ++m_summary.CountedMovements;
}

void THistoryWriter::Finish() {
    for (auto& [id, sheet] : m_sheets)
        m_writer->InsertTasting(m_tra, sheet);
    m_sheets.clear();
    for (auto& [id, opening] : m_openings)
        m_writer->InsertMovement(m_tra, opening);
    m_openings.clear();
    for (const std::string& id : m_tasted)
        ShowLatest(m_showTasting, TWineTable::twTastings, id);
    for (const std::string& id : m_moved) {
        Rebalance(id);
        ShowLatest(m_showPurchase, TWineTable::twCellarLog, id);
    }
}
