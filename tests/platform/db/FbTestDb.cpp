#include "FbTestDb.h"

#include "DbQuery.h"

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
        att->Execute(tra,
                     "CREATE TABLE ITEMS (CODE CHAR(10), NAME CHAR(20), BORN DATE, MEMO BLOB SUB_TYPE TEXT)");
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
    return QueryRows(path, select);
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
