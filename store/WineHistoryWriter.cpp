#include "store/WineHistoryWriter.h"

#include "platform/core/Exceptions.h"
#include "platform/core/NameGuid.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/ColumnValues.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <random>

namespace {
const TOwnedTable& Tastings() {
    return OwnedTable(TWineTable::twTastings);
}
const TOwnedTable& CellarLog() {
    return OwnedTable(TWineTable::twCellarLog);
}

std::string Q(std::string_view name) {
    return QuoteIdentifier(name);
}

bool IsNumber(const TWineField& f) {
    return f.TastingNumber || f.MovementCount || f.MovementNumber;
}

// The column of `table` that the field table marks with `is`.
template <class Is> std::string ColumnOf(TWineTable table, Is is) {
    for (const TWineField* f : TableFields(table))
        if (is(*f))
            return Q(f->ColumnName());
    throw Exception("the history's field table lacks a column");
}

std::string WineIdColumn(TWineTable table) {
    return ColumnOf(table, [](const TWineField& f) {
        return f.TastingText == &TTasting::WineID || f.MovementText == &TMovement::WineID;
    });
}

// The columns of an owned table as a SELECT reads them: numbers as texts.
std::string SelectSql(const TOwnedTable& table, const std::string& orderBy) {
    std::string sql = "SELECT " + Q(table.Key);
    for (const TWineField* f : TableFields(table.Table)) {
        const std::string name = Q(f->ColumnName());
        sql +=
            ", " + (IsNumber(*f) ? "CAST(" + name + " AS VARCHAR(" + std::to_string(f->Width) + "))" : name);
    }
    return sql + " FROM " + Q(table.Name) + " WHERE " + WineIdColumn(table.Table) + " = ? ORDER BY " +
           orderBy;
}

std::string InsertSql(const TOwnedTable& table) {
    std::string names = Q(table.Key), marks = "?";
    for (const TWineField* f : TableFields(table.Table)) {
        names += ", " + Q(f->ColumnName());
        // A number goes as its text; the table turns it into its number.
        marks += IsNumber(*f) ? ", CAST(? AS VARCHAR(" + std::to_string(f->Width) + "))" : ", ?";
    }
    return "INSERT INTO " + Q(table.Name) + " (" + names + ") VALUES (" + marks + ")";
}

std::string UpdateSql(const TOwnedTable& table) {
    std::string sets;
    for (const TWineField* f : TableFields(table.Table))
        sets += (sets.empty() ? "" : ", ") + Q(f->ColumnName()) +
                (IsNumber(*f) ? " = CAST(? AS VARCHAR(" + std::to_string(f->Width) + "))" : " = ?");
    return "UPDATE " + Q(table.Name) + " SET " + sets + " WHERE " + Q(table.Key) + " = ?";
}

std::string DeleteSql(const TOwnedTable& table) {
    return "DELETE FROM " + Q(table.Name) + " WHERE " + Q(table.Key) + " = ?";
}

std::string DeleteUnsharedSql(const TOwnedTable& table) {
    return "DELETE FROM " + Q(table.Name) + " WHERE " + WineIdColumn(table.Table) +
           " = ? AND NOT EXISTS (SELECT 1 FROM " + Q("WINES") + " W WHERE W." + Q("ID") + " = ?)";
}

std::string CellarColumn(std::string TWineCls::*member) {
    for (const TWineField* f : TableFields(TWineTable::twCellar))
        if (f->Text == member)
            return Q(f->ColumnName());
    throw Exception("the field table lacks a cellar column");
}

// One pass over the wine's movements, its cellar row by its key and its tastings: three lookups
// on indexes, one statement.
std::string StateSql() {
    const std::string count =
        ColumnOf(TWineTable::twCellarLog, [](const TWineField& f) { return f.MovementCount; });
    return "SELECT CAST(L.N AS VARCHAR(11)), CAST(L.S AS VARCHAR(20)), CAST(C." +
           CellarColumn(&TWineCls::Bottles) + " AS VARCHAR(11)), CAST(CASE WHEN C." + Q("ID") +
           " IS NULL THEN 0 ELSE 1 END AS VARCHAR(1)), CAST((SELECT COUNT(*) FROM " + Q(Tastings().Name) +
           " WHERE " + WineIdColumn(TWineTable::twTastings) +
           " = ?) AS VARCHAR(11)) FROM (SELECT COUNT(*) N, SUM(" + count + ") S FROM " + Q(CellarLog().Name) +
           " WHERE " + WineIdColumn(TWineTable::twCellarLog) + " = ?) L LEFT JOIN " + Q(kCellarTable) +
           " C ON C." + Q("ID") + " = ?";
}

std::string HasTastingsSql() {
    return "SELECT FIRST 1 1 FROM " + Q(Tastings().Name) + " WHERE " + WineIdColumn(TWineTable::twTastings) +
           " = ?";
}

std::string MovedColumn() {
    return ColumnOf(TWineTable::twCellarLog, [](const TWineField& f) { return f.MovementDate; });
}

std::string LatestBoughtSql() {
    const std::string kind = ColumnOf(TWineTable::twCellarLog,
                                      [](const TWineField& f) { return f.MovementText == &TMovement::Kind; });
    return "SELECT MAX(" + MovedColumn() + ") FROM " + Q(CellarLog().Name) + " WHERE " +
           WineIdColumn(TWineTable::twCellarLog) + " = ? AND " + kind + " = ?";
}

// Newest first: by date (none is oldest), then by the order written.
std::string ReadTastingsSql() {
    return SelectSql(
        Tastings(),
        ColumnOf(TWineTable::twTastings, [](const TWineField& f) { return f.TastingDate; }) +
            " DESC NULLS LAST, " +
            ColumnOf(TWineTable::twTastings, [](const TWineField& f) { return f.TastingNumber; }) + " DESC");
}

std::string ReadMovementsSql() {
    return SelectSql(CellarLog(), MovedColumn() + " DESC NULLS LAST, " +
                                      ColumnOf(TWineTable::twCellarLog,
                                               [](const TWineField& f) { return f.MovementNumber; }) +
                                      " DESC");
}

// Found once: a save walks them without making the lists again.
const std::vector<const TWineField*>& TastingFields() {
    static const std::vector<const TWineField*> fields = TableFields(TWineTable::twTastings);
    return fields;
}

const std::vector<const TWineField*>& MovementFields() {
    static const std::vector<const TWineField*> fields = TableFields(TWineTable::twCellarLog);
    return fields;
}

std::string UnlinkMovementSql() {
    const std::string link = ColumnOf(
        TWineTable::twTastings, [](const TWineField& f) { return f.TastingText == &TTasting::MovementKey; });
    return "UPDATE " + Q(Tastings().Name) + " SET " + link + " = NULL WHERE " +
           WineIdColumn(TWineTable::twTastings) + " = ? AND " + link + " = ?";
}

TDateTime DateOfValue(const TColumnValue& v) {
    return v.IsNull ? 0 : static_cast<TDateTime>(v.Days);
}

void CheckDate(TDateTime date, bool mayBeNone) {
    if (mayBeNone && date == 0)
        return;
    if (DateOf(date) < FirstHistoryDate() || DateOf(date) > LastHistoryDate())
        throw Exception("The date must lie between 1900 and 2100.");
}

// Binds one value of the field table's kind at `index`.
void BindText(FbStatement& s, int index, const TWineField& f, const std::string& value) {
    const std::string text = Trim(value);
    if (text.empty())
        s.SetNull(index);
    else
        s.SetText(index,
                  f.Width > 0 ? CutToBytes(text, static_cast<size_t>(f.Width)) : std::string_view(text));
}

void BindDate(FbStatement& s, int index, TDateTime date) {
    if (date == 0)
        s.SetNull(index);
    else
        s.SetDate(index, static_cast<int>(DateOf(date)));
}
} // namespace

std::string NewHistoryKey() {
    static const uint64_t source = [] {
        std::random_device entropy;
        return (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
    }();
    static std::atomic<uint64_t> made{0};
    return HistoryKey(static_cast<int>(Date()), source, ++made);
}

std::string HistoryKey(int day, uint64_t source, uint64_t sequence) {
    TGuidBytes bytes{};
    for (size_t i = 0; i < 3; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(day) >> (8 * (2 - i)));
    for (size_t i = 3; i < 10; ++i)
        bytes[i] = static_cast<uint8_t>(source >> (8 * (i - 3)));
    for (size_t i = 10; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(sequence >> (8 * (15 - i)));
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x80); // version 8: a layout of its own
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return GuidText(bytes);
}

int64_t NextEntered() {
    static std::atomic<int64_t> last{0};
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    int64_t previous = last.load();
    int64_t next;
    do
        next = std::max(now, previous + 1);
    while (!last.compare_exchange_weak(previous, next));
    return next;
}

void TWineHistoryWriter::Reset(FbAttachment* att) {
    for (auto* s :
         {&m_readTastings, &m_readMovements, &m_state, &m_latestBought, &m_hasTastings, &m_insertTasting,
          &m_updateTasting, &m_deleteTasting, &m_insertMovement, &m_deleteMovement, &m_unlinkMovement,
          &m_deleteTastings, &m_deleteMovements, &m_savepoint, &m_release, &m_rollback})
        s->reset();
    m_steps.clear();
    m_hasTastingsRead.clear();
    m_att = att;
}

FbStatement& TWineHistoryWriter::Statement(std::unique_ptr<FbStatement>& statement, FbTransaction& tra,
                                           std::string (*sql)()) {
    if (!m_att)
        throw Exception("The journal keeps no history.");
    if (!statement)
        statement = std::make_unique<FbStatement>(*m_att, tra, sql());
    return *statement;
}

void TWineHistoryWriter::PrepareSaves(FbTransaction& tra) {
    if (!m_att)
        return;
    Statement(m_state, tra, StateSql);
    Statement(m_insertTasting, tra, [] { return InsertSql(Tastings()); });
    Statement(m_insertMovement, tra, [] { return InsertSql(CellarLog()); });
}

TWineHistory TWineHistoryWriter::Read(FbTransaction& tra, const std::string& wineId) {
    TWineHistory history;
    const std::string id = Trim(wineId);
    {
        const std::string order =
            ColumnOf(TWineTable::twTastings, [](const TWineField& f) { return f.TastingDate; }) +
            " DESC NULLS LAST, " +
            ColumnOf(TWineTable::twTastings, [](const TWineField& f) { return f.TastingNumber; }) + " DESC";
        FbStatement& select = Statement(m_readTastings, tra, ReadTastingsSql);
        select.SetText(0, id);
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        const std::vector<const TWineField*>& fields = TastingFields();
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            TTasting& t = history.Tastings.emplace_back();
            t.Key = TextOf(v[0]);
            for (size_t i = 0; i < fields.size(); ++i) {
                const TWineField& f = *fields[i];
                if (f.TastingText)
                    t.*f.TastingText = TextOf(v[i + 1]);
                else if (f.TastingDate)
                    t.*f.TastingDate = DateOfValue(v[i + 1]);
                else if (f.TastingNumber)
                    t.*f.TastingNumber = NumberOf(v[i + 1]);
            }
        }
    }
    m_hasTastingsRead[id] = !history.Tastings.empty();
    FbStatement& select = Statement(m_readMovements, tra, ReadMovementsSql);
    select.SetText(0, id);
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    const std::vector<const TWineField*>& fields = MovementFields();
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& v = cursor->Values();
        TMovement& m = history.Movements.emplace_back();
        m.Key = TextOf(v[0]);
        for (size_t i = 0; i < fields.size(); ++i) {
            const TWineField& f = *fields[i];
            if (f.MovementText)
                m.*f.MovementText = TextOf(v[i + 1]);
            else if (f.MovementDate)
                m.*f.MovementDate = DateOfValue(v[i + 1]);
            else if (f.MovementCount)
                m.*f.MovementCount = static_cast<int>(NumberOf(v[i + 1]));
            else if (f.MovementNumber)
                m.*f.MovementNumber = NumberOf(v[i + 1]);
        }
    }
    return history;
}

TBottleState TWineHistoryWriter::State(FbTransaction& tra, const std::string& wineId) {
    FbStatement& select = Statement(m_state, tra, StateSql);
    const std::string id = Trim(wineId);
    for (int i = 0; i < select.ParamCount(); ++i)
        select.SetText(i, id);
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    TBottleState state;
    if (cursor->Fetch()) {
        const std::vector<TColumnValue>& v = cursor->Values();
        state.Movements = static_cast<int>(NumberOf(v[0]));
        state.Sum = NumberOf(v[1]);
        state.OnHand = NumberOf(v[2]);
        state.HasCellarRow = NumberOf(v[3]) > 0;
        state.Tastings = static_cast<int>(NumberOf(v[4]));
    }
    m_hasTastingsRead[id] = state.Tastings > 0;
    return state;
}

bool TWineHistoryWriter::HasTastings(FbTransaction& tra, const std::string& wineId) {
    const std::string id = Trim(wineId);
    if (const auto known = m_hasTastingsRead.find(id); known != m_hasTastingsRead.end())
        return known->second;
    FbStatement& select = Statement(m_hasTastings, tra, HasTastingsSql);
    select.SetText(0, id);
    const bool has = select.Open(tra)->Fetch();
    m_hasTastingsRead[id] = has;
    return has;
}

void TWineHistoryWriter::ForgetTastings(const std::string& wineId) {
    if (wineId.empty())
        m_hasTastingsRead.clear();
    else
        m_hasTastingsRead.erase(Trim(wineId));
}

TDateTime TWineHistoryWriter::LatestBought(FbTransaction& tra, const std::string& wineId) {
    FbStatement& select = Statement(m_latestBought, tra, LatestBoughtSql);
    select.SetText(0, Trim(wineId));
    select.SetText(1, kBought);
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    return cursor->Fetch() ? DateOfValue(cursor->Values()[0]) : 0;
}

void TWineHistoryWriter::BindTasting(FbStatement& s, FbTransaction& tra, const TTasting& t, int index) {
    for (const TWineField* f : TastingFields()) {
        if (f->TastingDate)
            BindDate(s, index, t.*f->TastingDate);
        else if (f->TastingNumber)
            s.SetText(index, std::to_string(t.*f->TastingNumber));
        else if (f->Kind == TColumnKind::ckTextBlob && !Trim(t.*f->TastingText).empty())
            s.SetBlob(index, tra, t.*f->TastingText);
        else if (f->Kind == TColumnKind::ckTextBlob)
            s.SetNull(index); // an empty BLOB would not be NULL
        else
            BindText(s, index, *f, t.*f->TastingText);
        ++index;
    }
}

void TWineHistoryWriter::BindMovement(FbStatement& s, const TMovement& m, int index) {
    for (const TWineField* f : MovementFields()) {
        if (f->MovementDate)
            BindDate(s, index, m.*f->MovementDate);
        else if (f->MovementCount)
            s.SetText(index, std::to_string(m.*f->MovementCount));
        else if (f->MovementNumber)
            s.SetText(index, std::to_string(m.*f->MovementNumber));
        else
            BindText(s, index, *f, m.*f->MovementText);
        ++index;
    }
}

void TWineHistoryWriter::InsertTasting(FbTransaction& tra, TTasting& t) {
    CheckDate(t.Tasted, true);
    if (Trim(t.Key).empty())
        t.Key = NewHistoryKey();
    if (t.Entered == 0)
        t.Entered = NextEntered();
    if (t.EnteredBy.empty())
        t.EnteredBy = m_user;
    t.WineID = Trim(t.WineID);
    FbStatement& insert = Statement(m_insertTasting, tra, [] { return InsertSql(Tastings()); });
    insert.SetText(0, Trim(t.Key));
    BindTasting(insert, tra, t, 1);
    ForgetTastings(t.WineID);
    insert.Execute(tra);
    m_written |= 1;
}

void TWineHistoryWriter::UpdateTasting(FbTransaction& tra, const TTasting& t) {
    CheckDate(t.Tasted, true);
    FbStatement& update = Statement(m_updateTasting, tra, [] { return UpdateSql(Tastings()); });
    BindTasting(update, tra, t, 0);
    update.SetText(static_cast<int>(TastingFields().size()), Trim(t.Key));
    // It may move the tasting to another wine.
    ForgetTastings(t.WineID);
    if (update.Execute(tra) != 1)
        throw Exception("The tasting is no longer in the journal.");
    m_written |= 1;
}

void TWineHistoryWriter::DeleteTasting(FbTransaction& tra, const std::string& key) {
    FbStatement& del = Statement(m_deleteTasting, tra, [] { return DeleteSql(Tastings()); });
    del.SetText(0, Trim(key));
    ForgetTastings(); // of a wine the key does not name
    del.Execute(tra);
    m_written |= 1;
}

void TWineHistoryWriter::InsertMovement(FbTransaction& tra, TMovement& m) {
    CheckDate(m.Date, false);
    if (Trim(m.Key).empty())
        m.Key = NewHistoryKey();
    if (m.Entered == 0)
        m.Entered = NextEntered();
    if (m.EnteredBy.empty())
        m.EnteredBy = m_user;
    m.WineID = Trim(m.WineID);
    FbStatement& insert = Statement(m_insertMovement, tra, [] { return InsertSql(CellarLog()); });
    insert.SetText(0, Trim(m.Key));
    BindMovement(insert, m, 1);
    insert.Execute(tra);
    m_written |= 2;
}

void TWineHistoryWriter::DeleteMovement(FbTransaction& tra, const std::string& wineId,
                                        const std::string& key) {
    FbStatement& unlink = Statement(m_unlinkMovement, tra, UnlinkMovementSql);
    unlink.SetText(0, Trim(wineId));
    unlink.SetText(1, Trim(key));
    unlink.Execute(tra);
    FbStatement& del = Statement(m_deleteMovement, tra, [] { return DeleteSql(CellarLog()); });
    del.SetText(0, Trim(key));
    del.Execute(tra);
    m_written |= 3;
}

void TWineHistoryWriter::DeleteUnshared(FbTransaction& tra, const std::string& wineId) {
    const std::string id = Trim(wineId);
    ForgetTastings(id);
    FbStatement& tastings = Statement(m_deleteTastings, tra, [] { return DeleteUnsharedSql(Tastings()); });
    FbStatement& movements = Statement(m_deleteMovements, tra, [] { return DeleteUnsharedSql(CellarLog()); });
    for (FbStatement* del : {&tastings, &movements}) {
        del->SetText(0, id);
        del->SetText(1, id);
        del->Execute(tra);
    }
    m_written |= 3;
}

void TWineHistoryWriter::Queue(const std::string& wineId, std::vector<TStep> steps) {
    m_wineId = Trim(wineId);
    m_steps = std::move(steps);
}

void TWineHistoryWriter::Write(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                               FbTransaction& tra) {
    if (m_steps.empty())
        return;
    const std::vector<TColumnValue>& values =
        change.Kind == TUpdateKind::ukDelete ? change.OldValues : change.NewValues;
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameText(fields[i].Column, "ID")) {
            if (values[i].IsNull || Trim(values[i].Text) != m_wineId)
                return;
            break;
        }
    // Taken before they run: a refused change does not leave them for the next one.
    const std::vector<TStep> steps = std::move(m_steps);
    m_steps.clear();
    for (const TStep& step : steps)
        step(*this, tra);
}

void TWineHistoryWriter::RunAlone(FbTransaction& tra, const std::function<void(FbTransaction&)>& after) {
    const std::vector<TStep> steps = std::move(m_steps);
    m_steps.clear();
    Statement(m_savepoint, tra, [] { return std::string("SAVEPOINT WINE_HISTORY"); }).Execute(tra);
    try {
        for (const TStep& step : steps)
            step(*this, tra);
        if (after)
            after(tra);
    } catch (...) {
        try {
            Statement(m_rollback, tra, [] {
                return std::string("ROLLBACK TO SAVEPOINT WINE_HISTORY");
            }).Execute(tra);
        } catch (const std::exception&) {
        }
        throw;
    }
    Statement(m_release, tra, [] { return std::string("RELEASE SAVEPOINT WINE_HISTORY"); }).Execute(tra);
}
