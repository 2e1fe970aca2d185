#include "bench/BenchDatabase.h"

#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WinesSchema.h"

void CreateWineDatabase(const std::string& path, int wines, uint64_t seed) {
    TFillPlan plan;
    plan.Wines = static_cast<uint64_t>(wines);
    plan.Seed = seed;
    CreateWineDatabase(path, plan);
}

void CreateWineDatabase(const std::string& path, const TFillPlan& plan) {
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    CreateWineJournal(client, path)->Detach();
    std::unique_ptr<FbAttachment> att = AttachToFill(client, path);
    FillJournal(*att, plan);
    att->Detach();
}
