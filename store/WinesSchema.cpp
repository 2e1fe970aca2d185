#include "store/WinesSchema.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {
std::vector<TColumnInfo> ColumnsOf(TWineTable table) {
    std::vector<TColumnInfo> all;
    for (const TWineField* field : TableFields(table))
        all.push_back({field->ColumnName(), field->Kind, field->Width});
    return all;
}
} // namespace

const std::vector<TColumnInfo>& WinesColumns() {
    static const std::vector<TColumnInfo> columns = ColumnsOf(TWineTable::twWines);
    return columns;
}

const std::vector<TColumnInfo>& CellarColumns() {
    static const std::vector<TColumnInfo> columns = ColumnsOf(TWineTable::twCellar);
    return columns;
}

const std::vector<TColumnInfo>& JournalColumns() {
    static const std::vector<TColumnInfo> columns = [] {
        std::vector<TColumnInfo> all = WinesColumns();
        all.insert(all.end(), CellarColumns().begin(), CellarColumns().end());
        return all;
    }();
    return columns;
}

bool HasCellarTable(FbAttachment& att, FbTransaction& tra) {
    return FbHasColumn(att, tra, kCellarTable, "ID");
}

namespace {
// The SELECT of SelectJournalSql, reading from CELLAR the columns `has` names and NULL for the rest.
template <class Has> std::string SelectSql(bool withCellar, const char* orderBy, Has has) {
    std::string sql = "SELECT ";
    bool first = true;
    for (const TColumnInfo& c : WinesColumns()) {
        sql += first ? "W." : ", W.";
        first = false;
        sql += QuoteIdentifier(c.Name);
    }
    for (const TColumnInfo& c : CellarColumns())
        sql += ", CAST(" +
               (withCellar && has(c.Name) ? "C." + QuoteIdentifier(c.Name) : std::string("NULL")) +
               " AS VARCHAR(" + std::to_string(c.Length) + "))";
    sql += " FROM " + QuoteIdentifier("WINES") + " W";
    if (withCellar)
        sql += " LEFT JOIN " + QuoteIdentifier(kCellarTable) + " C ON C." + QuoteIdentifier("ID") + " = W." +
               QuoteIdentifier("ID");
    if (orderBy)
        sql += std::string(" ORDER BY W.") + QuoteIdentifier(orderBy);
    return sql;
}
} // namespace

std::string SelectJournalSql(bool withCellar, const char* orderBy) {
    return SelectSql(withCellar, orderBy, [](const std::string&) { return true; });
}

std::string SelectJournalSql(FbAttachment& att, FbTransaction& tra, const char* orderBy) {
    std::vector<std::string> columns;
    FbStatement select(att, tra,
                       "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?");
    select.SetText(0, kCellarTable);
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    while (cursor->Fetch())
        columns.emplace_back(cursor->Values()[0].Text);
    auto has = [&columns](const std::string& name) {
        return std::find(columns.begin(), columns.end(), name) != columns.end();
    };
    return SelectSql(has("ID"), orderBy, has);
}

std::string UpsertCellarSql() {
    std::string names = QuoteIdentifier("ID"), marks = "?";
    // Each value goes as text; the table turns the numbers' texts into its numbers.
    for (const TColumnInfo& c : CellarColumns()) {
        names += ", " + QuoteIdentifier(c.Name);
        marks += ", CAST(? AS VARCHAR(" + std::to_string(c.Length) + "))";
    }
    return "UPDATE OR INSERT INTO " + QuoteIdentifier(kCellarTable) + " (" + names + ") VALUES (" + marks +
           ") MATCHING (" + QuoteIdentifier("ID") + ")";
}

std::string CreateOwnedTableSql(const TOwnedTable& table) {
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table.Name) + " (" + QuoteIdentifier(table.Key) +
                      ' ' + table.KeyType + " NOT NULL PRIMARY KEY";
    for (const TOwnedColumn& column : OwnedColumns(table))
        sql += ", " + QuoteIdentifier(column.Name) + ' ' + column.SqlType;
    return sql + ")";
}

std::string CreateCellarTableSql() {
    return CreateOwnedTableSql(OwnedTable(TWineTable::twCellar));
}

namespace {
// A column's type as the engine's catalogue holds it (RDB$FIELD_TYPE and its details).
struct TColumnType {
    int Type = 0; ///< RDB$FIELD_TYPE
    int SubType = 0, Length = 0, Scale = 0, Precision = 0;
};

// RDB$FIELD_TYPE of the types the cellar's columns are compared with.
constexpr int kSmallint = 7, kInteger = 8, kBigint = 16, kInt128 = 26, kChar = 14, kVarchar = 37, kDate = 12,
              kTimestamp = 35, kBlob = 261;

// The width rank of a whole-number type; 0 for any other.
int WholeNumberRank(int type) {
    switch (type) {
    case kSmallint:
        return 1;
    case kInteger:
        return 2;
    case kBigint:
        return 3;
    case kInt128:
        return 4;
    default:
        return 0;
    }
}

// The type in SQL, as the user would have written it.
std::string TypeText(const TColumnType& t) {
    const std::string length = "(" + std::to_string(t.Length) + ")";
    if (WholeNumberRank(t.Type) && (t.Scale != 0 || t.SubType != 0))
        return std::string(t.SubType == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(t.Precision) + "," +
               std::to_string(-t.Scale) + ")";
    switch (t.Type) {
    case kSmallint:
        return "SMALLINT";
    case kInteger:
        return "INTEGER";
    case kBigint:
        return "BIGINT";
    case kInt128:
        return "INT128";
    case kChar:
        return "CHAR" + length;
    case kVarchar:
        return "VARCHAR" + length;
    case 10:
        return "FLOAT";
    case 27:
        return "DOUBLE PRECISION";
    case 12:
        return "DATE";
    case 13:
    case 28:
        return "TIME";
    case 35:
    case 29:
        return "TIMESTAMP";
    case 23:
        return "BOOLEAN";
    case 24:
    case 25:
        return "DECFLOAT";
    case kBlob:
        return t.SubType == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB SUB_TYPE " + std::to_string(t.SubType);
    default:
        return "a type of number " + std::to_string(t.Type);
    }
}

// Whether a column of type `t` takes what the program writes as `wanted` ("INTEGER", "VARCHAR(60)",
// "CHAR(38)"): the same kind, at least as wide. A CHAR pads what it holds, so it stands for a
// VARCHAR never, and for a CHAR only at the same length.
bool Takes(const TColumnType& t, std::string_view wanted) {
    if (wanted == "SMALLINT" || wanted == "INTEGER" || wanted == "BIGINT")
        return t.Scale == 0 && WholeNumberRank(t.Type) >= WholeNumberRank(wanted == "SMALLINT"  ? kSmallint
                                                                          : wanted == "INTEGER" ? kInteger
                                                                                                : kBigint);
    if (wanted == "DATE")
        return t.Type == kDate;
    if (wanted == "TIMESTAMP")
        return t.Type == kTimestamp;
    if (wanted == "BLOB SUB_TYPE TEXT")
        return t.Type == kBlob && t.SubType == 1;
    if (wanted.substr(0, 4) == "BLOB")
        return t.Type == kBlob && t.SubType == 0;
    const size_t open = wanted.find('(');
    const int length = std::atoi(std::string(wanted.substr(open + 1)).c_str());
    if (wanted.substr(0, open) == "CHAR")
        return (t.Type == kChar && t.Length == length) || (t.Type == kVarchar && t.Length >= length);
    return t.Type == kVarchar && t.Length >= length;
}
} // namespace

namespace {
// A column of an owned table that the journal lacks or holds as another type.
struct TColumnProblem {
    std::string Name;
    std::string Has;    ///< its type in the journal; empty when the column is missing
    std::string Wanted; ///< the type the program makes it
    bool Missing() const { return Has.empty(); }
};

// What the journal's `table` lacks or holds differently, in the table's order; nothing when there
// is no such table (`exists` then false). Columns the program does not know are no problem.
std::vector<TColumnProblem> ColumnProblems(FbAttachment& att, FbTransaction& tra, const TOwnedTable& table,
                                           bool& exists) {
    FbStatement select(
        att, tra,
        "SELECT TRIM(RF.RDB$FIELD_NAME), CAST(F.RDB$FIELD_TYPE AS VARCHAR(6)), "
        "CAST(COALESCE(F.RDB$FIELD_SUB_TYPE, 0) AS VARCHAR(6)), "
        "CAST(COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH, 0) AS VARCHAR(11)), "
        "CAST(COALESCE(F.RDB$FIELD_SCALE, 0) AS VARCHAR(6)), "
        "CAST(COALESCE(F.RDB$FIELD_PRECISION, 0) AS VARCHAR(6)) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ?");
    select.SetText(0, table.Name);
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    std::vector<std::pair<std::string, TColumnType>> found;
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& v = cursor->Values();
        auto number = [&v](size_t i) { return std::atoi(std::string(v[i].Text).c_str()); };
        found.push_back({std::string(v[0].Text), {number(1), number(2), number(3), number(4), number(5)}});
    }
    exists = !found.empty();
    if (!exists)
        return {};
    std::vector<std::pair<std::string, std::string>> wanted = {{table.Key, table.KeyType}};
    for (const TOwnedColumn& column : OwnedColumns(table))
        wanted.emplace_back(column.Name, column.SqlType);
    std::vector<TColumnProblem> problems;
    for (const auto& [name, type] : wanted) {
        const auto it =
            std::find_if(found.begin(), found.end(), [&name](const auto& f) { return f.first == name; });
        if (it == found.end())
            problems.push_back({name, "", type});
        else if (!Takes(it->second, type))
            problems.push_back({name, TypeText(it->second), type});
    }
    return problems;
}

std::string ProblemsText(const TOwnedTable& table, const std::vector<TColumnProblem>& problems) {
    std::string text;
    for (const TColumnProblem& p : problems)
        text += (text.empty() ? "The journal's table " + std::string(table.Name) + " has " : " It has ") +
                (p.Missing() ? "no column " + p.Name : p.Name + " as " + p.Has) + "; this program needs " +
                (p.Missing() ? p.Name + " as " : std::string()) + p.Wanted + ".";
    return text;
}
} // namespace

std::string OwnedTableMismatch(FbAttachment& att, FbTransaction& tra, const TOwnedTable& table) {
    bool exists = false;
    return ProblemsText(table, ColumnProblems(att, tra, table, exists));
}

std::string CellarTableMismatch(FbAttachment& att, FbTransaction& tra) {
    return OwnedTableMismatch(att, tra, OwnedTable(TWineTable::twCellar));
}

namespace {
bool HasSequence(FbAttachment& att, const char* name) {
    FbTransaction tra(att);
    bool has = false;
    {
        FbStatement select(att, tra, "SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?");
        select.SetText(0, name);
        has = select.Open(tra)->Fetch();
    }
    tra.Commit();
    return has;
}
} // namespace

bool UpgradeOwnedTable(FbAttachment& att, const TOwnedTable& table) {
    bool made = false;
    std::vector<TColumnProblem> missing;
    {
        FbTransaction tra(att);
        bool exists = false;
        const std::vector<TColumnProblem> problems = ColumnProblems(att, tra, table, exists);
        // A table the program cannot use as it is (a column of another type, no key) is named, not
        // changed: nothing is added to it.
        const bool usable = std::all_of(problems.begin(), problems.end(), [&table](const TColumnProblem& p) {
            return p.Missing() && p.Name != table.Key;
        });
        if (!usable)
            throw Exception(ProblemsText(table, problems));
        if (!exists) {
            att.Execute(tra, CreateOwnedTableSql(table));
            tra.Commit();
            made = true;
        }
        missing = problems;
    }
    for (const TColumnProblem& column : missing) {
        FbTransaction tra(att);
        att.Execute(tra, "ALTER TABLE " + QuoteIdentifier(table.Name) + " ADD " +
                             QuoteIdentifier(column.Name) + ' ' + column.Wanted);
        tra.Commit();
    }
    if (*table.Sequence && !HasSequence(att, table.Sequence)) {
        FbTransaction tra(att);
        att.Execute(tra, "CREATE SEQUENCE " + QuoteIdentifier(table.Sequence));
        tra.Commit();
    }
    for (const TOwnedIndex& index : table.Indexes) {
        // A table just made has its key's index from its primary key.
        if (made && std::string_view(index.Column) == table.Key)
            continue;
        try {
            FbAddIndexIfMissing(att, index.Name, table.Name, index.Column);
        } catch (const EIBError&) {
            // Without the index the table works, only its lookups read more: a journal that may
            // not be changed opens as it is.
        }
    }
    return made;
}

void UpgradeOwnedTables(FbAttachment& att) {
    for (const TOwnedTable& table : OwnedTables())
        UpgradeOwnedTable(att, table);
}

bool AddCellarTable(FbAttachment& att) {
    return UpgradeOwnedTable(att, OwnedTable(TWineTable::twCellar));
}

void AddHistoryTables(FbAttachment& att) {
    UpgradeOwnedTable(att, OwnedTable(TWineTable::twTastings));
    UpgradeOwnedTable(att, OwnedTable(TWineTable::twCellarLog));
}

void AddChangesTable(FbAttachment& att) {
    UpgradeOwnedTable(att, ChangesTable());
}

const TOwnedTable& ChangesTable() {
    for (const TOwnedTable& table : OwnedTables())
        if (std::string_view(table.Name) == kChangesTable)
            return table;
    throw Exception("the program owns no table CHANGES");
}

bool HasHistoryTables(FbAttachment& att, FbTransaction& tra) {
    for (const TWineTable table : {TWineTable::twTastings, TWineTable::twCellarLog})
        if (!FbHasColumn(att, tra, OwnedTable(table).Name, OwnedTable(table).Key))
            return false;
    return true;
}

std::string CreateWinesTableSql() {
    std::string sql = "CREATE TABLE " + QuoteIdentifier("WINES") + " (";
    bool first = true;
    for (const TColumnInfo& c : WinesColumns()) {
        sql += first ? "\n  " : ",\n  ";
        first = false;
        sql += QuoteIdentifier(c.Name) + ' ';
        switch (c.Kind) {
        case TColumnKind::ckText:
            sql += "CHAR(" + std::to_string(c.Length) + ")";
            break;
        case TColumnKind::ckDate:
            sql += "DATE";
            break;
        default:
            sql += "BLOB SUB_TYPE TEXT";
            break;
        }
    }
    return sql + "\n)";
}

std::string InsertWineSql() {
    std::string names, marks;
    for (const TColumnInfo& c : WinesColumns()) {
        names += (names.empty() ? "" : ", ") + QuoteIdentifier(c.Name);
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + QuoteIdentifier("WINES") + " (" + names + ") VALUES (" + marks + ")";
}

std::unique_ptr<FbAttachment> CreateWineJournal(FbClient& client, const std::string& path) {
    std::unique_ptr<FbAttachment> att = FbAttachment::Create(client, path, "SYSDBA", "");
    try {
        FbTransaction ddl(*att);
        att->Execute(ddl, CreateWinesTableSql());
        ddl.Commit();
        AddWinesIdIndex(*att);
        UpgradeOwnedTables(*att);
    } catch (...) {
        // A file without its table is no journal: leave none behind.
        att.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
    return att;
}

TFbIndexResult AddWinesIdIndex(FbAttachment& att) {
    return FbAddIndexIfMissing(att, "WINES_ID", "WINES", "ID");
}
