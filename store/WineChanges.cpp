#include "store/WineChanges.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/ColumnValues.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"

#include <charconv>

namespace {
std::string Q(std::string_view name) {
    return QuoteIdentifier(name);
}

// CHANGED_AT as a date-time value: milliseconds since its day 0, as text.
std::string WhenSql(const std::string& column) {
    return "CAST(DATEDIFF(MILLISECOND FROM TIMESTAMP '1899-12-30 00:00:00' TO " + column +
           ") AS VARCHAR(20))";
}

TDateTime WhenOf(const TColumnValue& v) {
    return static_cast<TDateTime>(NumberOf(v)) / 86400000.0;
}

// One block: the check, a row per table, the event. Its text depends only on the number of tables.
std::string WriteSql(size_t tables) {
    const std::string changes = Q(kChangesTable);
    // Numbers travel as texts, as every parameter of the program's statements does.
    std::string sql = "EXECUTE BLOCK (AFTER_SEQ VARCHAR(20) = ?, W CHAR(38) = ?, K VARCHAR(10) = ?";
    for (size_t i = 1; i <= tables; ++i)
        sql += ", T" + std::to_string(i) + " VARCHAR(31) = ?";
    sql += ") RETURNS (STALE VARCHAR(20)) AS BEGIN STALE = NULL; IF (AFTER_SEQ IS NOT NULL) THEN SELECT "
           "CAST(MAX(" +
           Q("SEQ") + ") AS VARCHAR(20)) FROM " + changes + " WHERE " + Q("WINE_ID") + " = :W AND " +
           Q("SEQ") + " > CAST(:AFTER_SEQ AS BIGINT) AND " + Q("CONNECTION_ID") +
           " <> CURRENT_CONNECTION INTO :STALE; IF (STALE IS NULL) "
           "THEN BEGIN ";
    for (size_t i = 1; i <= tables; ++i)
        sql += "INSERT INTO " + changes + " (" + Q("SEQ") + ", " + Q("WINE_ID") + ", " + Q("KIND") + ", " +
               Q("TABLE_NAME") + ", " + Q("WHO") + ", " + Q("CHANGED_AT") + ", " + Q("CONNECTION_ID") +
               ") VALUES (NEXT VALUE FOR " + Q(ChangesTable().Sequence) + ", :W, :K, :T" + std::to_string(i) +
               ", CURRENT_USER, CURRENT_TIMESTAMP, CURRENT_CONNECTION); ";
    sql += std::string("POST_EVENT '") + kJournalChangedEvent + "'; END SUSPEND; END";
    return sql;
}

std::string ReadSql() {
    return "SELECT CAST(C." + Q("SEQ") + " AS VARCHAR(20)), C." + Q("WINE_ID") + ", C." + Q("KIND") + ", C." +
           Q("TABLE_NAME") + ", C." + Q("WHO") + ", " + WhenSql("C." + Q("CHANGED_AT")) + ", CAST(C." +
           Q("CONNECTION_ID") + " AS VARCHAR(20)), (SELECT FIRST 1 W." + Q("WINE") + " FROM " + Q("WINES") +
           " W WHERE W." + Q("ID") + " = C." + Q("WINE_ID") + ") FROM " + Q(kChangesTable) + " C WHERE C." +
           Q("SEQ") + " > CAST(CAST(? AS VARCHAR(20)) AS BIGINT) ORDER BY C." + Q("SEQ");
}

std::string NewestSql() {
    return "SELECT FIRST 1 CAST(" + Q("SEQ") + " AS VARCHAR(20)), " + Q("WHO") + ", " +
           WhenSql(Q("CHANGED_AT")) + " FROM " + Q(kChangesTable) + " WHERE " + Q("WINE_ID") + " = ? AND " +
           Q("CONNECTION_ID") + " <> CURRENT_CONNECTION ORDER BY " + Q("SEQ") + " DESC";
}
} // namespace

void TChangeLog::Reset(FbAttachment* att) {
    m_write.clear();
    m_read.reset();
    m_newest.reset();
    m_att = att;
}

int64_t TChangeLog::Write(FbTransaction& tra, const std::string& wineId, const std::string& kind,
                          const std::vector<std::string>& tables, int64_t after) {
    if (!m_att)
        throw Exception("The journal keeps no list of changes.");
    if (tables.empty())
        return 0;
    if (m_write.size() < tables.size())
        m_write.resize(tables.size());
    std::unique_ptr<FbStatement>& statement = m_write[tables.size() - 1];
    if (!statement)
        statement = std::make_unique<FbStatement>(*m_att, tra, WriteSql(tables.size()));
    FbStatement& block = *statement;
    if (after >= 0)
        block.SetText(0, std::to_string(after));
    else
        block.SetNull(0);
    block.SetText(1, Trim(wineId));
    block.SetText(2, kind);
    for (size_t i = 0; i < tables.size(); ++i)
        block.SetText(static_cast<int>(i + 3), tables[i]);
    std::unique_ptr<FbCursor> cursor = block.Open(tra);
    return cursor->Fetch() ? NumberOf(cursor->Values()[0]) : 0;
}

std::vector<TReadChange> TChangeLog::Read(FbTransaction& tra, int64_t after) {
    if (!m_att)
        throw Exception("The journal keeps no list of changes.");
    if (!m_read)
        m_read = std::make_unique<FbStatement>(*m_att, tra, ReadSql());
    m_read->SetText(0, std::to_string(after));
    std::vector<TReadChange> changes;
    std::unique_ptr<FbCursor> cursor = m_read->Open(tra);
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& v = cursor->Values();
        TReadChange& c = changes.emplace_back();
        c.Seq = NumberOf(v[0]);
        c.WineID = TextOf(v[1]);
        c.Kind = TextOf(v[2]);
        c.Table = TextOf(v[3]);
        c.Who = TextOf(v[4]);
        c.When = WhenOf(v[5]);
        c.Connection = NumberOf(v[6]);
        c.WineName = TextOf(v[7]);
    }
    return changes;
}

TJournalChange TChangeLog::Newest(FbTransaction& tra, const std::string& wineId) {
    if (!m_att)
        throw Exception("The journal keeps no list of changes.");
    if (!m_newest)
        m_newest = std::make_unique<FbStatement>(*m_att, tra, NewestSql());
    m_newest->SetText(0, Trim(wineId));
    TJournalChange change;
    std::unique_ptr<FbCursor> cursor = m_newest->Open(tra);
    if (cursor->Fetch()) {
        const std::vector<TColumnValue>& v = cursor->Values();
        change.Seq = NumberOf(v[0]);
        change.WineID = Trim(wineId);
        change.Who = TextOf(v[1]);
        change.When = WhenOf(v[2]);
    }
    return change;
}

int64_t TChangeLog::Highest(FbTransaction& tra) {
    FbStatement select(*m_att, tra,
                       "SELECT CAST(MAX(" + Q("SEQ") + ") AS VARCHAR(20)) FROM " + Q(kChangesTable));
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    return cursor->Fetch() ? NumberOf(cursor->Values()[0]) : 0;
}

std::pair<int64_t, std::string> TChangeLog::Whoami(FbTransaction& tra) {
    FbStatement select(
        *m_att, tra,
        "SELECT CAST(CURRENT_CONNECTION AS VARCHAR(20)), CAST(CURRENT_USER AS VARCHAR(63)) FROM "
        "RDB$DATABASE");
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    if (!cursor->Fetch())
        return {0, {}};
    return {NumberOf(cursor->Values()[0]), TextOf(cursor->Values()[1])};
}

void TChangeLog::Prune(int days) {
    FbTransaction tra(*m_att);
    FbStatement prune(*m_att, tra,
                      "DELETE FROM " + Q(kChangesTable) + " WHERE " + Q("CHANGED_AT") +
                          " < DATEADD(DAY, -CAST(CAST(? AS VARCHAR(11)) AS INTEGER), CURRENT_TIMESTAMP)");
    prune.SetText(0, std::to_string(days));
    prune.Execute(tra);
    tra.Commit();
}
