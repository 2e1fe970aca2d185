#include "store/WinesSchema.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"

#include <filesystem>
#include <iostream>

const std::vector<TColumnInfo>& WinesColumns() {
    using K = TColumnKind;
    static const std::vector<TColumnInfo> columns = {
        {"ID", K::ckText, 38},
        {"WINE", K::ckText, 200},
        {"VINEYARD", K::ckText, 100},
        {"REGION", K::ckText, 30},
        {"COLOUR", K::ckText, 10},
        {"PURCHASED", K::ckDate, 0},
        {"PRICE", K::ckText, 20},
        {"VINTAGE", K::ckText, 4},
        {"SUPPLIER", K::ckText, 30},
        {"RATING", K::ckText, 3},
        {"GRAPE", K::ckText, 30},
        {"NOTES", K::ckTextBlob, 0},
        {"TASTEDATE", K::ckDate, 0},
        {"IMAGE", K::ckText, 200},
        {"COUNTRY", K::ckText, 20},
        {"APPEARANCE", K::ckText, 200},
        {"NOSE", K::ckText, 200},
        {"PALATE", K::ckText, 200},
        {"FOOD", K::ckText, 200},
        {"CONCLUSION", K::ckText, 200},
        {"QUALITY", K::ckText, 10},
        {"CUSTOM1", K::ckText, 50},
        {"CUSTOM2", K::ckText, 50},
        {"CUSTOM3", K::ckText, 50},
        {"CUSTOMMEMO", K::ckTextBlob, 0},
    };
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
