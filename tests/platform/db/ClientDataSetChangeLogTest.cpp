// The client dataset's change log: one entry per row with the values the database holds, the
// apply, and the undoing of refused changes.

#include "CacheFixture.h"

namespace {

// --- change log and apply -------------------------------------------------------------------------

struct LogCase {
    const char* name;
    std::function<void(CacheTest&)> changes;
    std::vector<std::string> delta;
};

class ChangeLog : public CacheTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(ChangeLog, KeepsOneEntryPerRowWithItsLastAppliedValues) {
    Open({R("1", T("Merlot   "), D(kAug19th2008), T("soft")), R("2", T("Syrah"))});
    GetParam().changes(*this);
    EXPECT_EQ(cds.ChangeCount(), static_cast<int>(GetParam().delta.size()));
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(provider.applyCalls, GetParam().delta.empty() ? 0 : 1);
    EXPECT_EQ(provider.delta, GetParam().delta);
    EXPECT_EQ(cds.ChangeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeLog,
                         ::testing::Values(LogCase{"ModifyTwice",
                                                   [](CacheTest& t) {
                                                       Rename(t, "1", "Rosso");
                                                       Rename(t, "1", "Nero");
                                                   },
                                                   {"modify 1|Merlot|39679|soft > 1|Nero|39679|soft"}},
                                           LogCase{"ModifyOfAnInsertStaysAnInsert",
                                                   [](CacheTest& t) {
                                                       AppendRow(t, "3", "Gamay");
                                                       Rename(t, "3", "Pinot");
                                                   },
                                                   {"insert  > 3|Pinot|~|~"}},
                                           LogCase{"DeleteOfAnInsertLeavesNothing",
                                                   [](CacheTest& t) {
                                                       AppendRow(t, "3", "Gamay");
                                                       t.cds.Delete();
                                                   },
                                                   {}},
                                           LogCase{"DeleteOfAModifiedRowKeepsItsOldValuesAndPlace",
                                                   [](CacheTest& t) {
                                                       Rename(t, "1", "Rosso");
                                                       Rename(t, "2", "Shiraz");
                                                       t.Go("1");
                                                       t.cds.Delete();
                                                   },
                                                   {"delete 1|Merlot|39679|soft > ",
                                                    "modify 2|Syrah|~|~ > 2|Shiraz|~|~"}},
                                           LogCase{"UnmodifiedEditLogsNothing",
                                                   [](CacheTest& t) {
                                                       t.cds.Edit();
                                                       t.cds.Post();
                                                   },
                                                   {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, ApplyHandsTheFieldsWithTheirKindsAndFlags) {
    Open({R("1", T("Merlot"))});
    Rename(*this, "1", "Rosso");
    cds.ApplyUpdates(-1);
    ASSERT_EQ(provider.fields.size(), 4u);
    const TColumnKind kinds[] = {TColumnKind::ckText, TColumnKind::ckText, TColumnKind::ckDate,
                                 TColumnKind::ckTextBlob};
    const char* names[] = {"CODE", "NAME", "BORN", "NOTE"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(provider.fields[i].Column, names[i]);
        EXPECT_EQ(provider.fields[i].Kind, kinds[i]);
        EXPECT_EQ(provider.fields[i].Flags, i == 3 ? pfInUpdate : (pfInUpdate | pfInWhere));
    }

    // Once applied, the new values are the old ones of the next change.
    Rename(*this, "1", "Nero");
    cds.ApplyUpdates(-1);
    EXPECT_EQ(provider.delta, std::vector<std::string>{"modify 1|Rosso|~|~ > 1|Nero|~|~"});
}

struct RefusedCase {
    const char* name;
    std::function<void(CacheTest&)> change;
    const char* codesBeforeApply;
};

class RefusedChange : public CacheTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedChange, IsUndoneInTheCacheAndReported) {
    Open({R("1", T("a")), R("2", T("c")), R("3", T("e"))});
    cds.SetIndexFieldNames("NAME");
    GetParam().change(*this);
    EXPECT_EQ(Codes(), GetParam().codesBeforeApply);
    provider.refuse = {0};
    link.events.clear();

    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(cds.ApplyErrors(), std::vector<std::string>{"refused 0"});
    EXPECT_EQ(Codes(), "1,2,3");
    EXPECT_EQ(Trim(cds.TextAt(2, name)), "e");
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(link.events, Events{"changed"});

    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(provider.applyCalls, 1);
    EXPECT_TRUE(cds.ApplyErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChange,
    ::testing::Values(RefusedCase{"Modify", [](CacheTest& t) { Rename(t, "3", "b"); }, "1,3,2"},
                      RefusedCase{"Delete",
                                  [](CacheTest& t) {
                                      t.Go("2");
                                      t.cds.Delete();
                                  },
                                  "1,3"},
                      RefusedCase{"Insert", [](CacheTest& t) { AppendRow(t, "4", "f"); }, "1,2,3,4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, OnlyTheRefusedChangesOfAnApplyAreUndone) {
    Open({R("1", T("a")), R("2", T("c"))});
    Rename(*this, "1", "x");
    Rename(*this, "2", "y");
    provider.refuse = {1};
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(Trim(cds.TextAt(0, name)), "x");
    EXPECT_EQ(Trim(cds.TextAt(1, name)), "c");
    EXPECT_EQ(Current(), "2");
}

TEST_F(CacheTest, AFailedApplyKeepsTheLogAndTheCache) {
    Open({R("1", T("a"))});
    cds.Edit();
    name->SetAsString("b");
    provider.failApply = true;
    EXPECT_THROW(cds.ApplyUpdates(-1), EIBError);
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse); // the pending edit was posted first
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(Trim(name->AsString()), "b");

    provider.failApply = false;
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(provider.delta, std::vector<std::string>{"modify 1|a|~|~ > 1|b|~|~"});
}

// The log keeps the loaded values of changed rows, which lie among the loaded rows: closing with
// changes pending must let go of both, and a reopening reads the provider's rows afresh.
TEST_F(CacheTest, ClosingWithChangesPendingDropsThemAndReopeningLoadsAfresh) {
    Open({R("1", T("a"), D(kAug19th2008), T("memo")), R("2", T("c")), R("3", T("e"))});
    Rename(*this, "1", "x");
    Go("2");
    cds.Delete();
    AppendRow(*this, "4", "g");
    ASSERT_EQ(cds.ChangeCount(), 3);
    cds.Close();
    Open({R("1", T("a"), D(kAug19th2008), T("memo")), R("2", T("c")), R("3", T("e"))});
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Codes(), "1,2,3");
    Go("1");
    EXPECT_EQ(Trim(name->AsString()), "a");
    EXPECT_EQ(note->AsString(), "memo");
}

} // namespace
