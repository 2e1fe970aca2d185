#include "tools/WineFiller.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WineHistoryWriter.h"
#include "store/WinesSchema.h"
#include "tools/WineGenerator.h"

#include <string>

namespace {

// Wines written between two commits: bounds what the engine keeps to undo a transaction, while a
// commit per row would make a large journal take hours instead of minutes.
constexpr uint64_t kWinesPerCommit = 20000;
// 256 MB of 8 KB pages: a million wines' history indexes fit.
constexpr int kFillPageBuffers = 32768;

void BindWine(FbStatement& insert, FbTransaction& tra, const std::vector<TWineValue>& wine, uint64_t n) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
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
}

/// The parameter of UpsertCellarSql that takes the bottles.
int BottlesParameter() {
    const std::vector<const TWineField*> fields = TableFields(TWineTable::twCellar);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->Text == &TWineCls::Bottles)
            return static_cast<int>(i) + 1; // after the key
    throw Exception("the cellar has no column for the bottles");
}

} // namespace

void FillJournal(FbAttachment& att, const TFillPlan& plan) {
    const bool history = plan.Tastings > 0 || plan.Movements > 0;
    const int today = plan.Today != 0 ? plan.Today : static_cast<int>(Date());
    const std::vector<uint32_t> tastings = SpreadOver(plan.Tastings, plan.Wines, plan.Seed + 1);
    const std::vector<uint32_t> movements = SpreadOver(plan.Movements, plan.Wines, plan.Seed + 2);
    // One prepared statement per table for every row.
    FbTransaction tra(att);
    FbStatement insert(att, tra, InsertWineSql());
    std::unique_ptr<FbStatement> cellar;
    TWineHistoryWriter writer;
    int bottles = 0;
    if (history) {
        cellar = std::make_unique<FbStatement>(att, tra, UpsertCellarSql());
        bottles = BottlesParameter();
        writer.Reset(&att);
    }
    TWineGenerator generator(plan.Seed);
    for (uint64_t n = 0; n < plan.Wines; ++n) {
        const std::vector<TWineValue>& wine =
            history ? generator.Next(static_cast<int>(tastings[n]), static_cast<int>(movements[n]), today)
                    : generator.Next();
        BindWine(insert, tra, wine, n);
        insert.Execute(tra);
        if (history) {
            const TWineHistory& made = generator.History();
            if (!made.Movements.empty()) {
                cellar->SetText(0, made.Movements.front().WineID);
                for (int i = 1; i < cellar->ParamCount(); ++i)
                    cellar->SetNull(i);
                cellar->SetText(bottles, std::to_string(generator.Bottles()));
                cellar->Execute(tra);
            }
            if (plan.HistoryRows) {
                for (TMovement m : made.Movements)
                    writer.InsertMovement(tra, m);
                for (TTasting t : made.Tastings)
                    writer.InsertTasting(tra, t);
            }
        }
        if ((n + 1) % kWinesPerCommit == 0)
            tra.CommitRetaining();
    }
    tra.Commit();
}

void FillWines(FbAttachment& att, uint64_t count, uint64_t seed) {
    TFillPlan plan;
    plan.Wines = count;
    plan.Seed = seed;
    FillJournal(att, plan);
}

std::unique_ptr<FbAttachment> AttachToFill(FbClient& client, const std::string& path) {
    return FbAttachment::Attach(client, path, "SYSDBA", "", kFillPageBuffers);
}
