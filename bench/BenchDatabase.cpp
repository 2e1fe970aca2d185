#include "bench/BenchDatabase.h"

#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WinesSchema.h"
#include "tools/WineFiller.h"

void CreateWineDatabase(const std::string& path, int wines, uint64_t seed) {
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    std::unique_ptr<FbAttachment> att = CreateWineJournal(client, path);
    FillWines(*att, static_cast<uint64_t>(wines), seed);
    att->Detach();
}
