#include "platform/db/FbIndex.h"

#include "platform/db/FbAttachment.h"
#include "platform/db/FbCursor.h"
#include "platform/db/FbStatement.h"

namespace {
// True when `select`, given `table` and `column`, returns a row.
bool Found(FbAttachment& att, FbTransaction& tra, const char* select, const std::string& table,
           const std::string& column) {
    FbStatement statement(att, tra, select);
    statement.SetText(0, table);
    statement.SetText(1, column);
    return statement.Open(tra)->Fetch();
}
} // namespace

bool FbHasIndexOn(FbAttachment& att, FbTransaction& tra, const std::string& table,
                  const std::string& column) {
    // An expression index has no segments; a descending one (type 1) does not serve "=" as well.
    return Found(att, tra,
                 "SELECT FIRST 1 I.RDB$INDEX_NAME FROM RDB$INDICES I "
                 "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                 "WHERE I.RDB$RELATION_NAME = ? AND S.RDB$FIELD_NAME = ? AND S.RDB$FIELD_POSITION = 0 "
                 "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND COALESCE(I.RDB$INDEX_TYPE, 0) = 0",
                 table, column);
}

bool FbHasColumn(FbAttachment& att, FbTransaction& tra, const std::string& table, const std::string& column) {
    return Found(att, tra,
                 "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                 "WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?",
                 table, column);
}

TFbIndexResult FbAddIndexIfMissing(FbAttachment& att, const std::string& name, const std::string& table,
                                   const std::string& column) {
    FbTransaction tra(att);
    if (!FbHasColumn(att, tra, table, column))
        return TFbIndexResult::NoSuchColumn;
    if (FbHasIndexOn(att, tra, table, column))
        return TFbIndexResult::AlreadyThere;
    att.Execute(tra, "CREATE ASCENDING INDEX " + QuoteIdentifier(name) + " ON " + QuoteIdentifier(table) +
                         " (" + QuoteIdentifier(column) + ")");
    tra.Commit();
    return TFbIndexResult::Added;
}
