#include "store/WinesSchema.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"

#include <filesystem>
#include <iostream>

namespace {
/// Runs `step`; empty when it went through, else its failure's message on one line.
template <class Step> std::string FailureOf(Step step) noexcept {
    std::string reason;
    try {
        step();
        return {};
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown failure";
    }
    for (char& c : reason)
        if (c == '\n' || c == '\r')
            c = ' ';
    return reason;
}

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

std::string SelectJournalSql(bool withCellar, const char* orderBy) {
    std::string sql = "SELECT ";
    bool first = true;
    for (const TColumnInfo& c : WinesColumns()) {
        sql += first ? "W." : ", W.";
        first = false;
        sql += QuoteIdentifier(c.Name);
    }
    for (const TColumnInfo& c : CellarColumns())
        sql += ", CAST(" + (withCellar ? "C." + QuoteIdentifier(c.Name) : std::string("NULL")) +
               " AS VARCHAR(" + std::to_string(c.Length) + "))";
    sql += " FROM " + QuoteIdentifier("WINES") + " W";
    if (withCellar)
        sql += " LEFT JOIN " + QuoteIdentifier(kCellarTable) + " C ON C." + QuoteIdentifier("ID") + " = W." +
               QuoteIdentifier("ID");
    if (orderBy)
        sql += std::string(" ORDER BY W.") + QuoteIdentifier(orderBy);
    return sql;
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

std::string CreateCellarTableSql() {
    std::string sql = "CREATE TABLE " + QuoteIdentifier(kCellarTable) + " (" + QuoteIdentifier("ID") +
                      " CHAR(38) NOT NULL PRIMARY KEY";
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        sql += ", " + QuoteIdentifier(field->ColumnName()) + ' ' + field->SqlType;
    return sql + ")";
}

bool AddCellarTable(FbAttachment& att) {
    FbTransaction tra(att);
    if (HasCellarTable(att, tra))
        return false;
    att.Execute(tra, CreateCellarTableSql());
    tra.Commit();
    return true;
}

std::string AddCellarTableOrSayWhyNot(FbAttachment& att) noexcept {
    return FailureOf([&] { AddCellarTable(att); });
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
        AddCellarTable(*att);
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

void AddWinesIdIndexOrSayWhyNot(FbAttachment& att) noexcept {
    const std::string reason = FailureOf([&] { AddWinesIdIndex(att); });
    if (!reason.empty())
        std::cerr << "No index on WINES.ID could be added, so every save reads the whole table: " << reason
                  << std::endl;
}
