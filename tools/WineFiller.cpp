#include "tools/WineFiller.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "store/WinesSchema.h"
#include "tools/WineGenerator.h"

void FillWines(FbAttachment& att, uint64_t count, uint64_t seed) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
    // One transaction and one prepared statement for every row: a commit per row would make a
    // large journal take minutes instead of seconds.
    FbTransaction tra(att);
    FbStatement insert(att, tra, InsertWineSql());
    TWineGenerator generator(seed);
    for (uint64_t n = 0; n < count; ++n) {
        const std::vector<TWineValue>& wine = generator.Next();
        for (size_t i = 0; i < columns.size(); ++i) {
            const int index = static_cast<int>(i);
            const TWineValue& v = wine[i];
            try {
                if (v.IsNull)
                    insert.SetNull(index);
                else if (columns[i].Kind == TColumnKind::ckDate)
                    insert.SetDate(index, v.Days);
                else if (columns[i].Kind == TColumnKind::ckTextBlob)
                    insert.SetBlob(index, tra, v.Text);
                else
                    insert.SetText(index, v.Text);
            } catch (const Exception& e) {
                throw Exception("wine " + std::to_string(n + 1) + ", column " + columns[i].Name + " (\"" +
                                v.Text + "\"): " + e.Message());
            }
        }
        insert.Execute(tra);
    }
    tra.Commit();
}
