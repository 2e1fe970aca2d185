// Which rows of CHANGES a data module has taken in: numbers are handed out when a save writes, so
// they may arrive out of order, and one may never arrive (a save that rolled back).

#include "store/WineSharing.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr double kSecond = 1.0 / 86400.0;

struct TCursorCase {
    const char* Name;
    std::vector<int64_t> Taken; ///< in the order they came, all at the same moment
    std::vector<bool> New;      ///< what each Take answered
    int64_t ReadAfter;          ///< afterwards
    int64_t ReadAfterLater;     ///< after a patience's worth of waiting
};

class ChangeCursorTest : public ::testing::TestWithParam<TCursorCase> {};

TEST_P(ChangeCursorTest, TakesEachNumberOnceAndReadsFromTheFirstMissing) {
    const TCursorCase& c = GetParam();
    TChangeCursor cursor;
    cursor.Reset(10);
    std::vector<bool> answered;
    for (const int64_t seq : c.Taken)
        answered.push_back(cursor.Take(seq, 100.0));
    EXPECT_EQ(answered, c.New);
    EXPECT_EQ(cursor.ReadAfter(), c.ReadAfter);
    // Not yet given up on: still read from there.
    cursor.Expire(100.0 + 30 * kSecond, 60 * kSecond);
    EXPECT_EQ(cursor.ReadAfter(), c.ReadAfter);
    cursor.Expire(100.0 + 61 * kSecond, 60 * kSecond);
    EXPECT_EQ(cursor.ReadAfter(), c.ReadAfterLater);
    // A number at or below where it reads from is old news.
    EXPECT_FALSE(cursor.Take(cursor.ReadAfter(), 101.0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeCursorTest,
    ::testing::Values(TCursorCase{"InOrder", {11, 12, 13}, {true, true, true}, 13, 13},
                      TCursorCase{"AlreadyTaken", {11, 11, 9, 10}, {true, false, false, false}, 11, 11},
                      // 12 committed after 13: it still comes, and is news when it does.
                      TCursorCase{"OutOfOrder", {11, 13, 12}, {true, true, true}, 13, 13},
                      // 12 rolled back: 13 and 14 are taken, 12 awaited until it is given up on.
                      TCursorCase{"MissingForGood", {11, 13, 14}, {true, true, true}, 11, 14},
                      TCursorCase{"SeveralMissing", {14, 12}, {true, true}, 10, 14}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChangeCursor, AGivenUpNumberThatComesLateIsNotTakenAndResetStartsAfresh) {
    TChangeCursor cursor;
    cursor.Reset(0);
    EXPECT_TRUE(cursor.Take(2, 1.0));
    cursor.Expire(2.0, 0.5);
    EXPECT_EQ(cursor.ReadAfter(), 2);
    EXPECT_FALSE(cursor.Take(1, 2.0)) << "given up on";
    // A number awaited since later is kept while the older one goes.
    EXPECT_TRUE(cursor.Take(4, 2.0));
    EXPECT_TRUE(cursor.Take(6, 3.0));
    cursor.Expire(3.2, 0.5);
    EXPECT_EQ(cursor.ReadAfter(), 4) << "3 given up on, 5 still awaited";
    cursor.Reset(100);
    EXPECT_EQ(cursor.ReadAfter(), 100);
    EXPECT_TRUE(cursor.Take(101, 3.0));
    EXPECT_EQ(cursor.ReadAfter(), 101);
}

TEST(ChangeCursor, ASequenceFarAheadGivesUpOnTheOldestNumbersAtOnce) {
    TChangeCursor cursor;
    cursor.Reset(0);
    EXPECT_TRUE(cursor.Take(1'000'000, 1.0));
    // Far fewer than a million numbers are awaited; the highest ones below it still are.
    EXPECT_GT(cursor.ReadAfter(), 900'000);
    EXPECT_LT(cursor.ReadAfter(), 1'000'000);
    EXPECT_TRUE(cursor.Take(999'999, 1.0));
    cursor.Expire(10.0, 1.0);
    EXPECT_EQ(cursor.ReadAfter(), 1'000'000);
}
} // namespace
