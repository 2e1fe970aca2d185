#include "store/WinesSchema.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"

#include <filesystem>
#include <iostream>

const std::vector<TColumnInfo>& WinesColumns() {
    static const std::vector<TColumnInfo> columns = [] {
        std::vector<TColumnInfo> all;
        for (const TWineField& field : WineFields())
            all.push_back({field.ColumnName(), field.Kind, field.Width});
        return all;
    }();
    return columns;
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
    std::string reason;
    try {
        AddWinesIdIndex(att);
        return;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown failure";
    }
    for (char& c : reason)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::cerr << "No index on WINES.ID could be added, so every save reads the whole table: " << reason
              << std::endl;
}
