// The change log on its own: entries stay findable by slot after others leave.

#include "platform/db/ChangeLog.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangeLog, EntriesStayFindableAfterOneInTheMiddleLeaves) {
    TRowTable table;
    table.codec = TRowCodec({false});
    for (const char* text : {"a", "b", "c", "d"})
        table.rows.push_back(table.codec.Encode([&](int) { return TRowValue{false, text, 0}; }));
    TChangeLog log;
    log.Add(3, TUpdateKind::ukInsert, nullptr);
    log.Add(0, TUpdateKind::ukModify, table.codec.Encode([](int) { return TRowValue{false, "old", 0}; }));
    log.Add(2, TUpdateKind::ukModify, table.codec.Encode([](int) { return TRowValue{}; }));
    log.Erase(3);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Find(3), nullptr);
    ASSERT_NE(log.Find(2), nullptr);
    EXPECT_EQ(log.Find(2)->slot, 2);
    log.Find(0)->kind = TUpdateKind::ukDelete;

    const std::vector<TDeltaRecord> delta = log.Delta(table);
    ASSERT_EQ(delta.size(), 2u);
    EXPECT_EQ(delta[0].Kind, TUpdateKind::ukDelete);
    EXPECT_EQ(delta[0].OldValues[0].Text, "old");
    EXPECT_TRUE(delta[0].NewValues.empty());
    EXPECT_TRUE(delta[1].OldValues[0].IsNull);
    EXPECT_EQ(delta[1].NewValues[0].Text, "c");
}

} // namespace
