// Reading rows again that another user changed: the rows of one key, and every row, with the
// user's order, filter, find text and current row kept.

#include "CacheFixture.h"

#include <functional>
#include <string>
#include <vector>

using TSortField = TClientDataSet::TSortField;
using TRefreshResult = TClientDataSet::TRefreshResult;

namespace {

class RefreshTest : public CacheTest {
public:
    RefreshTest() { cds.SetIndexFieldNames("CODE"); }

    void OpenFour() {
        Open({R("1", T("Alpha")), R("2", T("Bravo")), R("3", T("Charlie")), R("4", T("Bravo"))});
    }

    /// The visible rows as "code:name" in order.
    std::string Shown() const {
        std::string s;
        for (int i = 0; i < cds.RecordCount(); ++i)
            s += (i ? "," : "") + Trim(cds.TextAt(i, code)) + ":" + Trim(cds.TextAt(i, name));
        return s;
    }

    /// The provider's row of `code`, as another user left it.
    std::vector<TestValue>& Served(const char* c) {
        for (auto& row : provider.rows)
            if (row[3].text == c)
                return row;
        throw std::logic_error(std::string("no row ") + c);
    }
    void RenameServed(const char* c, const char* newName) { Served(c)[2] = T(newName); }
    void RemoveServed(const char* c) {
        std::erase_if(provider.rows, [&](const auto& row) { return row[3].text == c; });
    }
};

struct RefreshCase {
    const char* name;
    std::function<void(RefreshTest&)> before; ///< what the user did after opening
    std::function<void(RefreshTest&)> elsewhere;
    const char* key;
    TRefreshResult result;
    const char* shown;
    const char* current;
    Events events;
};

class RefreshKeyTest : public RefreshTest, public ::testing::WithParamInterface<RefreshCase> {};

const RefreshCase kRefreshCases[] = {
    {"AChangedRowTakesTheReadValues",
     nullptr,
     [](RefreshTest& t) { t.RenameServed("3", "Zulu"); },
     "3",
     {0, 1, 0, false},
     "1:Alpha,2:Bravo,3:Zulu,4:Bravo",
     "1",
     {"changed"}},
    {"TheCurrentRowChangedInPlaceIsAChangeOfItsRecord",
     [](RefreshTest& t) { t.Go("3"); },
     [](RefreshTest& t) { t.RenameServed("3", "Zulu"); },
     "3",
     {0, 1, 0, false},
     "1:Alpha,2:Bravo,3:Zulu,4:Bravo",
     "3",
     {"record:*"}},
    {"ARowAddedElsewhereJoinsInItsPlace",
     [](RefreshTest& t) { t.Go("4"); },
     [](RefreshTest& t) { t.provider.rows.insert(t.provider.rows.begin(), R("25", T("Echo"))); },
     "25",
     {1, 0, 0, false},
     "1:Alpha,2:Bravo,25:Echo,3:Charlie,4:Bravo",
     "4",
     {"changed"}},
    {"ARowRemovedElsewhereLeaves",
     nullptr,
     [](RefreshTest& t) { t.RemoveServed("2"); },
     "2",
     {0, 0, 1, false},
     "1:Alpha,3:Charlie,4:Bravo",
     "1",
     {"changed"}},
    {"TheCurrentRowRemovedGivesWayToTheNext",
     [](RefreshTest& t) { t.Go("2"); },
     [](RefreshTest& t) { t.RemoveServed("2"); },
     "2",
     {0, 0, 1, false},
     "1:Alpha,3:Charlie,4:Bravo",
     "3",
     {"changed"}},
    {"TheLastRowRemovedWhileCurrentGivesWayToTheOneBefore",
     [](RefreshTest& t) { t.Go("4"); },
     [](RefreshTest& t) { t.RemoveServed("4"); },
     "4",
     {0, 0, 1, false},
     "1:Alpha,2:Bravo,3:Charlie",
     "3",
     {"changed"}},
    {"ARowOfTheKeyTwiceElsewhereJoinsBesideTheOther",
     nullptr,
     [](RefreshTest& t) { t.provider.rows.push_back(R("2", T("Second"))); },
     "2",
     {1, 0, 0, false},
     "1:Alpha,2:Bravo,2:Second,3:Charlie,4:Bravo",
     "1",
     {"changed"}},
    {"ARowReadAsItIsChangesNothing",
     nullptr,
     nullptr,
     "2",
     {0, 0, 0, false},
     "1:Alpha,2:Bravo,3:Charlie,4:Bravo",
     "1",
     {}},
    {"AHiddenRowChangedToPassTheFilterShows",
     [](RefreshTest& t) {
         t.cds.SetFilter("NAME = 'Bravo'");
         t.cds.SetFiltered(true);
         t.Go("4");
     },
     [](RefreshTest& t) { t.RenameServed("3", "Bravo"); },
     "3",
     {0, 1, 0, false},
     "2:Bravo,3:Bravo,4:Bravo",
     "4",
     {"changed"}},
    {"TheCurrentRowChangedToFailTheFilterGivesWayToTheNext",
     [](RefreshTest& t) {
         t.cds.SetFilter("NAME = 'Bravo'");
         t.cds.SetFiltered(true);
         t.Go("2");
     },
     [](RefreshTest& t) { t.RenameServed("2", "Alpha"); },
     "2",
     {0, 1, 0, false},
     "4:Bravo",
     "4",
     {"changed"}},
    {"ARowHiddenBeforeAndAfterStillTellsTheControls",
     [](RefreshTest& t) {
         t.cds.SetFilter("NAME = 'Bravo'");
         t.cds.SetFiltered(true);
     },
     [](RefreshTest& t) { t.RenameServed("1", "Delta"); },
     "1",
     {0, 1, 0, false},
     "2:Bravo,4:Bravo",
     "2",
     {"changed"}},
    {"TheFindTextHoldsForChangedRows",
     [](RefreshTest& t) { t.cds.SetFindText({t.name}, "brav"); },
     [](RefreshTest& t) {
         t.RenameServed("1", "Bravissimo");
         t.RenameServed("4", "Echo");
     },
     "1",
     {0, 1, 0, false},
     "1:Bravissimo,2:Bravo,4:Bravo",
     "2",
     {"changed"}},
    {"TheSortFieldPlacesTheChangedRow",
     [](RefreshTest& t) {
         t.cds.SetSortFields({TSortField{t.name, TSortKind::Natural, false}});
         t.Go("1");
     },
     [](RefreshTest& t) { t.RenameServed("1", "Zulu"); },
     "1",
     {0, 1, 0, false},
     "2:Bravo,4:Bravo,3:Charlie,1:Zulu",
     "1",
     {"changed"}},
    {"DeferredWhileTheRowIsBeingEdited",
     [](RefreshTest& t) {
         t.Go("2");
         t.cds.Edit();
         t.name->SetAsString("Mine");
     },
     [](RefreshTest& t) { t.RenameServed("2", "Theirs"); },
     "2",
     {0, 0, 0, true},
     "1:Alpha,2:Mine,3:Charlie,4:Bravo",
     "2",
     {}},
    {"DeferredWhileANewRowOfTheKeyIsBeingInserted",
     [](RefreshTest& t) {
         t.cds.Append();
         t.code->SetAsString("5");
     },
     [](RefreshTest& t) { t.provider.rows.push_back(R("5", T("Theirs"))); },
     "5",
     {0, 0, 0, true},
     "1:Alpha,2:Bravo,3:Charlie,4:Bravo",
     "5",
     {}},
    {"DeferredWhileAChangeOfTheRowIsNotApplied",
     [](RefreshTest& t) { Rename(t, "2", "Mine"); },
     [](RefreshTest& t) { t.RenameServed("2", "Theirs"); },
     "2",
     {0, 0, 0, true},
     "1:Alpha,2:Mine,3:Charlie,4:Bravo",
     "2",
     {}},
    {"DeferredWhileADeletionOfTheRowIsNotApplied",
     [](RefreshTest& t) {
         t.Go("2");
         t.cds.Delete();
     },
     [](RefreshTest& t) { t.RenameServed("2", "Theirs"); },
     "2",
     {0, 0, 0, true},
     "1:Alpha,3:Charlie,4:Bravo",
     "3",
     {}},
    {"AnotherRowsUnappliedChangeDoesNotDefer",
     [](RefreshTest& t) { Rename(t, "2", "Mine"); },
     [](RefreshTest& t) { t.RenameServed("3", "Theirs"); },
     "3",
     {0, 1, 0, false},
     "1:Alpha,2:Mine,3:Theirs,4:Bravo",
     "2",
     {"changed"}},
};

} // namespace

TEST_P(RefreshKeyTest, MakesTheRowsOfTheKeyTheProvidersKeepingWhatTheUserSees) {
    const RefreshCase& c = GetParam();
    OpenFour();
    if (c.before)
        c.before(*this);
    const int changesBefore = cds.ChangeCount();
    if (c.elsewhere)
        c.elsewhere(*this);
    link.events.clear();

    const TRefreshResult r = cds.RefreshKey("CODE", c.key);
    EXPECT_EQ(r.Added, c.result.Added);
    EXPECT_EQ(r.Changed, c.result.Changed);
    EXPECT_EQ(r.Removed, c.result.Removed);
    EXPECT_EQ(r.Deferred, c.result.Deferred);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Current(), c.current);
    EXPECT_EQ(link.events, c.events);
    // What was read is what the database holds: nothing for the change log.
    EXPECT_EQ(cds.ChangeCount(), changesBefore);
    EXPECT_EQ(provider.readsWhere.size(), r.Deferred ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshKeyTest, ::testing::ValuesIn(kRefreshCases));

// The rows of a key are found by a kept index: it must follow the rows changed, added and given
// back since it was made.
TEST_F(RefreshTest, TheRowsOfAKeyAreFoundAfterTheCacheChanged) {
    OpenFour();
    // A change of the key refused after the index was made: the row has its old key again.
    Go("3");
    cds.Edit();
    code->SetAsString("8");
    cds.Post();
    cds.PrepareRefreshKey("CODE"); // the index of the keys is made here
    ApplyRefusing(*this, {0});
    provider.refuse.clear();
    RenameServed("3", "Three");
    EXPECT_EQ(cds.RefreshKey("CODE", "3").Changed, 1);
    // A key changed here and applied.
    Go("2");
    cds.Edit();
    code->SetAsString("9");
    cds.Post();
    ASSERT_EQ(cds.ApplyUpdates(-1), 0);
    Served("2")[3] = T("9");
    RenameServed("9", "Nine");
    EXPECT_EQ(cds.RefreshKey("CODE", "9").Changed, 1);
    // A row appended here and applied.
    AppendRow(*this, "7", "Seven");
    ASSERT_EQ(cds.ApplyUpdates(-1), 0);
    provider.rows.push_back(R("7", T("Sept")));
    const TRefreshResult appended = cds.RefreshKey("CODE", "7");
    EXPECT_EQ(appended.Changed, 1);
    EXPECT_EQ(appended.Added, 0);
    EXPECT_EQ(Shown(), "1:Alpha,3:Three,4:Bravo,7:Sept,9:Nine");
}

// Numbers kept for sums and texts kept for finds follow the rows read again.
TEST_F(RefreshTest, KeptValuesFollowTheRowsReadAgain) {
    Open({R("1", T("Alpha"), N(), T("10")), R("2", T("Bravo"), N(), T("5")),
          R("3", T("Charlie"), N(), T("1"))});
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 16);
    ASSERT_FALSE(cds.PrepareFind({name}, std::chrono::hours(1)));
    Served("2")[0] = T("50");
    RenameServed("2", "Echo");
    RemoveServed("3");
    cds.RefreshKey("CODE", "2");
    cds.RefreshKey("CODE", "3");
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 60);
    cds.SetFindText({name}, "echo");
    EXPECT_EQ(Shown(), "2:Echo");
    cds.SetFindText({name}, "bravo");
    EXPECT_EQ(Shown(), "");
}

// A refusal because another user came first is told apart, so the caller may read again and retry.
TEST_F(RefreshTest, TheLastApplyTellsWhetherARefusalWasAConflict) {
    OpenFour();
    struct Step {
        std::set<size_t> refused, conflicts;
        bool conflict;
    };
    const Step steps[] = {{{0, 1}, {1}, true}, {{0}, {}, false}, {{}, {}, false}};
    for (const Step& s : steps) {
        Rename(*this, "2", "Mine");
        Rename(*this, "3", "Mine too");
        provider.conflict = s.conflicts;
        ApplyRefusing(*this, s.refused);
        EXPECT_EQ(cds.LastApplyConflict(), s.conflict);
        EXPECT_EQ(cds.ApplyErrors().size(), s.refused.size());
    }
}

TEST_F(RefreshTest, RefreshAllReadsEveryRowKeepingOrderSelectionAndCurrentRow) {
    Open({R("1", T("Alpha")), R("2", T("Bravo")), R("3", T("Charlie")), R("4", T("Bravo")),
          R("5", T("Brown"))});
    cds.SetSortFields({TSortField{name, TSortKind::Natural, true}});
    cds.SetFindText({name}, "br");
    cds.SetConditions({TValueCondition{code->Index(), TValueCondition::Kind::OneOf, {"2", "4", "5", "6"}}});
    Go("4");
    ASSERT_EQ(Shown(), "5:Brown,2:Bravo,4:Bravo");
    RemoveServed("5");
    RenameServed("2", "Brazil");
    provider.rows.push_back(R("6", T("Bramble")));
    link.events.clear();

    cds.RefreshAll("CODE");
    EXPECT_EQ(Shown(), "2:Brazil,4:Bravo,6:Bramble");
    EXPECT_EQ(Current(), "4");
    EXPECT_EQ(link.events, Events{"changed"});
    // The current row gone: the first row is current.
    RemoveServed("4");
    cds.RefreshAll("CODE");
    EXPECT_EQ(Shown(), "2:Brazil,6:Bramble");
    EXPECT_EQ(Current(), "2");
    // The filter expression holds too.
    cds.SetFilter("NAME = 'Bramble'");
    cds.SetFiltered(true);
    cds.RefreshAll("CODE");
    EXPECT_EQ(Shown(), "6:Bramble");
}

TEST_F(RefreshTest, RefreshAllWaitsForChangesAndKeepsTheRowsWhenReadingFails) {
    OpenFour();
    Rename(*this, "2", "Mine");
    EXPECT_EQ(MessageOf([&] { cds.RefreshAll("CODE"); }),
              "WinesCDS: Cannot refresh while changes are not applied");
    ASSERT_EQ(cds.ApplyUpdates(-1), 0);
    // An edit without a change is given up; one with a change must be posted first.
    Go("3");
    cds.Edit();
    name->SetAsString("Mine too");
    EXPECT_EQ(MessageOf([&] { cds.RefreshAll("CODE"); }),
              "WinesCDS: Cannot refresh while a record is being edited");
    cds.Cancel();
    provider.failReading = true;
    EXPECT_EQ(MessageOf([&] { cds.RefreshAll("CODE"); }), "read failed");
    EXPECT_EQ(Shown(), "1:Alpha,2:Mine,3:Charlie,4:Bravo");
    EXPECT_EQ(Current(), "3");
}

// A progress handler may let the window live while every row is read again: it finds no current
// row meanwhile, and abandoning the reading leaves the rows held before.
TEST_F(RefreshTest, WhileEveryRowIsReadAgainControlsFindNoCurrentRow) {
    OpenFour();
    Go("3");
    cds.LoadProgressStep = 1;
    std::vector<std::string> seen;
    bool go = true;
    cds.OnLoadProgress = [&](int64_t) {
        seen.push_back(std::to_string(cds.RecNo()) + ":" + code->AsString());
        return go;
    };
    cds.RefreshAll("CODE");
    EXPECT_EQ(seen, std::vector<std::string>(4, "0:"));
    EXPECT_EQ(Current(), "3");
    go = false;
    EXPECT_THROW(cds.RefreshAll("CODE"), ELoadAbandoned);
    EXPECT_EQ(Shown(), "1:Alpha,2:Bravo,3:Charlie,4:Bravo");
    EXPECT_EQ(Current(), "3");
}
