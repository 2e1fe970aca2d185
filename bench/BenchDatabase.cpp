#include "bench/BenchDatabase.h"

#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "tools/WineGenerator.h"
#include "tools/WinesTable.h"

#include <vector>

namespace {
// One transaction and one prepared statement for all rows: a commit per row would take minutes
// at the largest size.
void FillWines(FbAttachment& att, int wines, uint64_t seed) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
    FbTransaction tra(att);
    FbStatement insert(att, tra, InsertWineSql());
    TWineGenerator generator(seed);
    for (int n = 0; n < wines; ++n) {
        const std::vector<TWineValue>& wine = generator.Next();
        for (size_t i = 0; i < columns.size(); ++i) {
            const int index = static_cast<int>(i);
            const TWineValue& v = wine[i];
            if (v.IsNull)
                insert.SetNull(index);
            else if (columns[i].Kind == TColumnKind::ckDate)
                insert.SetDate(index, v.Days);
            else if (columns[i].Kind == TColumnKind::ckTextBlob)
                insert.SetBlob(index, tra, v.Text);
            else
                insert.SetText(index, v.Text);
        }
        insert.Execute(tra);
    }
    tra.Commit();
}
} // namespace

void CreateWineDatabase(const std::string& path, int wines, uint64_t seed) {
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    std::unique_ptr<FbAttachment> att = FbAttachment::Create(client, path, "SYSDBA", "");
    {
        FbTransaction ddl(*att);
        att->Execute(ddl, CreateWinesTableSql());
        ddl.Commit();
    }
    FillWines(*att, wines, seed);
    att->Detach();
}
