// Connect reading a journal while telling its progress: the counts it reports, the total the
// database gives while the rows are still being read, and a load abandoned half way.

#include "platform/core/SysUtils.h"
#include "store/WineDM.h"
#include "tests/support/WineDbFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWines = 1000;

// The wines go in with their names in descending order, so the cache must sort them.
std::unique_ptr<WineDbFile> MakeCellar() {
    auto db = std::make_unique<WineDbFile>(std::vector<SeedWine>{});
    db->Execute("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kWines) +
                ") DO BEGIN INSERT INTO WINES (ID, WINE, COLOUR, NOTES) VALUES ('W' || :i, 'Wine ' || "
                "LPAD(" +
                std::to_string(kWines) + " - :i, 5, '0'), 'Red', 'Notes ' || :i); i = i + 1; END END");
    return db;
}

struct ProgressCase {
    const char* Name;
    int Step;
    int StopAtCall; ///< the handler answers false on this call (0: never)
    std::vector<int64_t> Reported;
    bool Connected;
};

class WineLoadProgressTest : public ::testing::TestWithParam<ProgressCase> {
protected:
    static void SetUpTestSuite() { s_db = MakeCellar(); }
    static void TearDownTestSuite() { s_db.reset(); }
    static std::unique_ptr<WineDbFile> s_db;
};
std::unique_ptr<WineDbFile> WineLoadProgressTest::s_db;

TEST_P(WineLoadProgressTest, ReportsRowsReadAndStopsWhenAsked) {
    const ProgressCase& c = GetParam();
    TWineDataModule dm;
    dm.WinesCDS.LoadProgressStep = c.Step;
    std::vector<int64_t> reported;
    std::vector<int64_t> totals;
    dm.OnLoadProgress = [&](int64_t read) {
        reported.push_back(read);
        totals.push_back(dm.WineCount());
        return static_cast<int>(reported.size()) != c.StopAtCall;
    };

    EXPECT_EQ(dm.Connect(s_db->Path()), c.Connected) << (dm.LastFailure() ? dm.LastFailure()->Message() : "");
    EXPECT_EQ(reported, c.Reported);
    // The count is asked while the table's rows are still being read in the same transaction.
    EXPECT_EQ(totals, std::vector<int64_t>(c.Reported.size(), kWines));
    EXPECT_EQ(dm.LoadAbandoned(), !c.Connected);
    EXPECT_EQ(dm.WinesCDS.Active(), c.Connected);
    if (!c.Connected) {
        ASSERT_NE(dm.LastFailure(), nullptr);
        EXPECT_EQ(dm.LastFailure()->Stage(), "Connect");
        return;
    }
    EXPECT_EQ(dm.LastFailure(), nullptr);
    EXPECT_EQ(dm.WinesCDS.RecordCount(), kWines);
    EXPECT_EQ(dm.WinesCDS.RecNo(), 1);
    EXPECT_EQ(Trim(dm.WinesCDSWINE->AsString()), "Wine 00001");
    EXPECT_EQ(dm.WinesCDSNOTES->AsString(), "Notes 999");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WineLoadProgressTest,
    ::testing::Values(ProgressCase{"EveryStepToTheEnd", 250, 0, {250, 500, 750, 1000}, true},
                      ProgressCase{"StepNotDividingTheRows", 300, 0, {300, 600, 900}, true},
                      ProgressCase{"StepLargerThanTheTable", 5000, 0, {}, true},
                      ProgressCase{"AbandonedHalfWay", 250, 2, {250, 500}, false}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.Name); });

} // namespace
