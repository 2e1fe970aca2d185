#include "FbTestDb.h"

#include <unistd.h>

namespace fs = std::filesystem;

FbTestDb::FbTestDb(const std::string& location) {
    char tmpl[] = "/tmp/kjdbXXXXXX";
    dir = ::mkdtemp(tmpl);
    path = location.empty() ? (dir / "test.fdb").string() : location;
    auto& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    auto att = FbAttachment::Create(client, path, "SYSDBA", "");
    {
        FbTransaction tra(*att);
        att->Execute(tra, "CREATE TABLE ITEMS (CODE CHAR(10), NAME CHAR(20), BORN DATE, MEMO BLOB SUB_TYPE TEXT)");
        tra.Commit();
    }
    att->Detach();
}

FbTestDb::~FbTestDb() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void FbTestDb::Exec(const std::vector<std::string>& sql) const {
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA", "");
    FbTransaction tra(*att);
    for (const auto& s : sql)
        att->Execute(tra, s);
    tra.Commit();
    att->Detach();
}

std::vector<std::string> FbTestDb::Query(const std::string& select) const {
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA", "");
    std::vector<std::string> rows;
    {
        FbTransaction tra(*att);
        FbStatement stmt(*att, tra, select);
        auto cursor = stmt.Open(tra);
        while (cursor->Fetch()) {
            std::string row;
            const auto& values = cursor->Values();
            for (size_t i = 0; i < values.size(); ++i) {
                if (i)
                    row += "|";
                const auto& v = values[i];
                if (v.IsNull)
                    row += "<null>";
                else if (cursor->Columns()[i].Kind == TColumnKind::ckDate)
                    row += std::to_string(v.Days);
                else
                    row += std::string(v.Text);
            }
            rows.push_back(row);
        }
        cursor.reset();
        tra.Commit();
    }
    att->Detach();
    return rows;
}

Connection::Connection(const std::string& path, const std::string& user, const std::string& password) {
    db.DatabaseName = path;
    db.Params = {"user_name=" + user, "password=" + password};
    tra.SetDefaultDatabase(&db);
    table.Database = &db;
    table.Transaction = &tra;
    table.TableName = "ITEMS";
    provider.DataSet = &table;
    db.SetConnected(true);
    table.SetActive(true);
}
