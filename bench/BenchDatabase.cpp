#include "bench/BenchDatabase.h"

#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "tools/WinesTable.h"

void CreateWineDatabase(const std::string& path, int wines, uint64_t seed) {
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    std::unique_ptr<FbAttachment> att = FbAttachment::Create(client, path, "SYSDBA", "");
    {
        FbTransaction ddl(*att);
        att->Execute(ddl, CreateWinesTableSql());
        ddl.Commit();
    }
    FillWines(*att, static_cast<uint64_t>(wines), seed);
    att->Detach();
}
