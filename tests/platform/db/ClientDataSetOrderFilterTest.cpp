// The client dataset's order and filter: sorting, filter expressions, the filter kept in step with
// every kind of change, and finding the first visible row that matches.

#include "CacheFixture.h"

#include <cstdio>

namespace {

// --- order ----------------------------------------------------------------------------------------

TEST_F(CacheTest, IndexOrdersCaseSensitivelyStablyWithPadSemanticsAndKeepsTheCurrentRow) {
    Open({R("1", T("beta"), D(5)), R("2", T("Beta"), D(5)), R("3", T("alpha"), D(9)), R("4", N(), D(5)),
          R("5", T("alpha"), D(1)), R("6", T("al\x01")), R("7", T("al"), D(5)), R("8", T("al b"), D(5))});
    cds.SetIndexFieldNames("Born");
    EXPECT_EQ(Codes(), "6,5,1,2,4,7,8,3");
    Go("3");
    link.events.clear();

    cds.SetIndexFieldNames("name");
    // NULL first; capitals before small letters; "al" padded sorts after "al\x01" and before
    // "al b"; the two "alpha" keep the order the date index gave them.
    EXPECT_EQ(Codes(), "4,2,6,7,8,5,3,1");
    EXPECT_EQ(Current(), "3");
    EXPECT_EQ(cds.RecNo(), 7);
    EXPECT_EQ(link.events, Events{"changed"});

    cds.SetIndexFieldNames("");
    EXPECT_EQ(Codes(), "1,2,3,4,5,6,7,8");
    EXPECT_EQ(Current(), "3");
}

TEST_F(CacheTest, ManyEqualKeysKeepTheirPreviousOrder) {
    // Enough rows that an unstable sort would show.
    std::vector<std::vector<TestValue>> rows;
    std::string expected[3];
    for (int i = 0; i < 60; ++i) {
        std::string c = std::to_string(i);
        rows.push_back(R(c.c_str(), T(std::string(1, static_cast<char>('a' + i % 3))), D(100 - i)));
    }
    for (int i = 59; i >= 0; --i)
        expected[i % 3] += (expected[i % 3].empty() ? "" : ",") + std::to_string(i);
    Open(rows);
    cds.SetIndexFieldNames("BORN");
    cds.SetIndexFieldNames("NAME");
    EXPECT_EQ(Codes(), expected[0] + "," + expected[1] + "," + expected[2]);
}

TEST_F(CacheTest, APostedRowTakesItsPlaceAfterEqualKeysAndStaysCurrent) {
    Open({R("1", T("a")), R("2", T("c")), R("3", T("e"))});
    cds.SetIndexFieldNames("NAME");
    Go("3");

    cds.Edit();
    name->SetAsString("b");
    cds.Post();
    EXPECT_EQ(Codes(), "1,3,2");
    EXPECT_EQ(Current(), "3");
    EXPECT_EQ(cds.RecNo(), 2);

    Go("1");
    cds.Edit();
    name->SetAsString("c");
    cds.Post();
    EXPECT_EQ(Codes(), "3,2,1");
    EXPECT_EQ(Current(), "1");
    EXPECT_FALSE(cds.Eof());

    cds.Append();
    code->SetAsString("4");
    name->SetAsString("c");
    cds.Post();
    EXPECT_EQ(Codes(), "3,2,1,4");
    EXPECT_EQ(Current(), "4");
}

// --- filter ---------------------------------------------------------------------------------------

class FilterTest : public CacheTest {
protected:
    void SetUp() override {
        Open({R("1", T("Red       ")), R("2", T("red")), R("3", T("White")), R("4", T("O'Neil")), R("5", N()),
              R("6", T("Red wine"))});
    }
};

struct FilterCase {
    const char* name;
    const char* filter;
    const char* codes;
};

class FilterPasses : public FilterTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterPasses, TheMatchingRowsAndTheFirstBecomesCurrent) {
    cds.SetFiltered(true);
    cds.Last();
    cds.SetFilter(GetParam().filter);
    EXPECT_EQ(Codes(), GetParam().codes);
    EXPECT_EQ(cds.RecNo(), cds.IsEmpty() ? 0 : 1);
    EXPECT_TRUE(cds.Bof());
    EXPECT_EQ(cds.Filter(), GetParam().filter);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterPasses,
                         ::testing::Values(FilterCase{"PaddedValueMatches", "NAME = 'Red'", "1"},
                                           FilterCase{"FieldNameIgnoresCase", "name='Red'", "1"},
                                           FilterCase{"BlanksAroundTokens", "  Name   =   'Red   '  ", "1"},
                                           FilterCase{"ValueIsCaseSensitive", "NAME = 'red'", "2"},
                                           FilterCase{"DoubledQuote", "NAME = 'O''Neil'", "4"},
                                           FilterCase{"BracketedField", "[Name] = 'White'", "3"},
                                           FilterCase{"NoMatch", "NAME = 'Rose'", ""},
                                           FilterCase{"Empty", "", "1,2,3,4,5,6"},
                                           FilterCase{"Blank", "   ", "1,2,3,4,5,6"}),
                         [](const auto& info) { return std::string(info.param.name); });

class BadFilter : public FilterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadFilter, RaisesWhenAppliedAndChangesNothing) {
    cds.SetFilter("NAME = 'Red'");
    cds.SetFiltered(true);
    EXPECT_THROW(cds.SetFilter(GetParam()), EDatabaseError);
    EXPECT_EQ(cds.Filter(), "NAME = 'Red'");
    EXPECT_EQ(Codes(), "1");

    // With filtering off the text is only recorded; turning it on applies it.
    cds.SetFiltered(false);
    cds.SetFilter(GetParam());
    EXPECT_EQ(cds.Filter(), GetParam());
    EXPECT_THROW(cds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(cds.Filtered());
    EXPECT_EQ(Codes(), "1,2,3,4,5,6");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFilter,
                         ::testing::Values("NAME = Red", "NAME = 'Red", "NAME 'Red'", "= 'Red'",
                                           "NAME = 'Red' x", "NAME <> 'Red'", "NOPE = 'Red'"));

TEST_F(FilterTest, FilterTextWhileFilteringIsOffChangesNothingVisible) {
    cds.Next();
    cds.SetFilter("NAME = 'White'");
    EXPECT_EQ(Codes(), "1,2,3,4,5,6");
    EXPECT_EQ(Current(), "2");
    EXPECT_EQ(link.events, Events{"scrolled"});
}

TEST_F(CacheTest, AClosedDatasetRecordsFilterAndIndexAndAppliesThemOnOpening) {
    cds.SetFiltered(true);
    cds.SetFilter("Name = 'Red'");
    cds.SetIndexFieldNames("Code");
    EXPECT_FALSE(cds.Active());
    EXPECT_TRUE(cds.Filtered());
    Open({R("9", T("Red")), R("1", T("White")), R("3", T("Red"))});
    EXPECT_EQ(Codes(), "3,9");
    EXPECT_EQ(Current(), "3");
}

TEST_F(CacheTest, APostedRowThatNoLongerPassesLeavesTheNearestRowCurrent) {
    Open({R("1", T("Red")), R("2", T("Red")), R("3", T("Red")), R("4", T("White"))});
    cds.SetFiltered(true);
    cds.SetFilter("NAME = 'Red'");
    Go("2");
    cds.Edit();
    name->SetAsString("White");
    cds.Post();
    EXPECT_EQ(Codes(), "1,3");
    EXPECT_EQ(Current(), "3");

    cds.Edit();
    name->SetAsString("Rose");
    cds.Post();
    EXPECT_EQ(Current(), "1");
    cds.Edit();
    name->SetAsString("Rose");
    cds.Post();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_TRUE(cds.Eof());
    cds.SetFiltered(false);
    EXPECT_EQ(Codes(), "1,2,3,4");
}

// --- the filter kept in step with changes -------------------------------------------------------

struct InStepCase {
    const char* name;
    std::function<void(CacheTest&)> steps;
    const char* visible;
    const char* current;
    const char* all; ///< with filtering turned off afterwards
};

class FilterInStep : public CacheTest, public ::testing::WithParamInterface<InStepCase> {};

TEST_P(FilterInStep, ShowsExactlyTheRowsThatPassAfterEveryKindOfChange) {
    Open({R("1", T("Red"), D(kAug19th2008)), R("2", T("red"), D(kAug19th2008 + 1)),
          R("3", T("White"), D(kAug19th2008)), R("4", N()), R("5", T("Red"), D(kAug19th2008 + 1))});
    cds.SetFilter("NAME = 'Red'");
    cds.SetFiltered(true);
    ASSERT_EQ(Codes(), "1,5");
    GetParam().steps(*this);
    EXPECT_EQ(Codes(), GetParam().visible);
    EXPECT_EQ(Current(), GetParam().current);
    cds.SetFiltered(false);
    EXPECT_EQ(Codes(), GetParam().all);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterInStep,
    ::testing::Values(InStepCase{"PostedRowsShowOnlyWithTheValue",
                                 [](CacheTest& t) {
                                     AppendRow(t, "6", "Red  ");
                                     AppendRow(t, "7", "Rose");
                                 },
                                 "1,5,6", "6", "1,2,3,4,5,6,7"},
                      InStepCase{"AnEditLeavingTheValueHidesTheRow",
                                 [](CacheTest& t) { Rename(t, "1", "Rose"); }, "5", "5", "1,2,3,4,5"},
                      InStepCase{"EditsWhileFilteringWasOffCountWhenItIsBackOn",
                                 [](CacheTest& t) {
                                     t.cds.SetFiltered(false);
                                     Rename(t, "3", "Red");
                                     Rename(t, "1", "White");
                                     t.cds.SetFiltered(true);
                                 },
                                 "3,5", "3", "1,2,3,4,5"},
                      InStepCase{"ARefusedModifyBringsTheRowBack",
                                 [](CacheTest& t) {
                                     Rename(t, "1", "White");
                                     ApplyRefusing(t, {0});
                                 },
                                 "1,5", "5", "1,2,3,4,5"},
                      InStepCase{"ARefusedModifyTakesTheRowOutAgain",
                                 [](CacheTest& t) {
                                     t.cds.SetFiltered(false);
                                     Rename(t, "3", "Red");
                                     t.cds.SetFiltered(true);
                                     t.Go("3");
                                     ApplyRefusing(t, {0});
                                 },
                                 "1,5", "5", "1,2,3,4,5"},
                      InStepCase{"ARefusedDeleteBringsTheRowBack",
                                 [](CacheTest& t) {
                                     t.Go("5");
                                     t.cds.Delete();
                                     ApplyRefusing(t, {0});
                                 },
                                 "1,5", "1", "1,2,3,4,5"},
                      InStepCase{"ARefusedDeleteOfARowThatDoesNotPassStaysHidden",
                                 [](CacheTest& t) {
                                     t.cds.SetFiltered(false);
                                     t.Go("3");
                                     t.cds.Delete();
                                     t.cds.SetFiltered(true);
                                     ApplyRefusing(t, {0});
                                 },
                                 "1,5", "1", "1,2,3,4,5"},
                      InStepCase{"ARefusedDeleteOfAnEditedRowBringsBackItsOldValue",
                                 [](CacheTest& t) {
                                     t.cds.SetFiltered(false);
                                     Rename(t, "1", "White");
                                     t.cds.Delete();
                                     t.cds.SetFiltered(true);
                                     ApplyRefusing(t, {0});
                                 },
                                 "1,5", "5", "1,2,3,4,5"},
                      InStepCase{"ARefusedInsertLeaves",
                                 [](CacheTest& t) {
                                     AppendRow(t, "6", "Red");
                                     ApplyRefusing(t, {0});
                                 },
                                 "1,5", "5", "1,2,3,4,5"},
                      InStepCase{"AnotherFieldAndBack",
                                 [](CacheTest& t) {
                                     t.cds.SetFilter("CODE = '1'");
                                     Rename(t, "1", "White"); // still passes: the filter is on the code now
                                     t.cds.SetFilter("NAME = 'White'");
                                     Rename(t, "3", "Red");
                                     t.cds.SetFilter("NAME = 'Red'");
                                 },
                                 "3,5", "3", "1,2,3,4,5"},
                      InStepCase{"ADateFilter",
                                 [](CacheTest& t) {
                                     t.cds.SetFilter("BORN = '2008-08-19'");
                                     t.cds.Append();
                                     t.code->SetAsString("6");
                                     t.born->SetAsDateTime(kAug19th2008);
                                     t.cds.Post();
                                     Redate(t, "1", kAug19th2008 + 1);
                                     EXPECT_EQ(t.Codes(), "3,6");
                                     ApplyRefusing(t, {1}); // the log: the insert, then the modify
                                 },
                                 "1,3,6", "3", "1,2,3,4,5,6"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- FindVisible ----------------------------------------------------------------------------------

struct FindCase {
    const char* name;
    std::function<void(CacheTest&)> arrange;
    std::vector<const char*> fields;
    bool (*matches)(const std::string_view* values);
    const char* found; ///< code of the row found, nullptr when none
};

class FindVisible : public CacheTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindVisible, GivesTheFirstMatchingRowInIndexOrder) {
    // Appended rows lie after the provider's in memory but sort among them: a, b, c, d.
    Open({R("1", T("b")), R("2", T("d"), D(kAug19th2008))});
    cds.SetIndexFieldNames("NAME");
    AppendRow(*this, "3", "a");
    AppendRow(*this, "4", "c");
    if (GetParam().arrange)
        GetParam().arrange(*this);

    std::vector<const TField*> fields;
    for (const char* f : GetParam().fields)
        fields.push_back(cds.FieldByName(f));
    const int row = cds.FindVisible(fields, GetParam().matches);
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    if (!GetParam().found) {
        EXPECT_EQ(row, -1);
        return;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(Trim(cds.TextAt(row, code)), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindVisible,
    ::testing::Values(
        FindCase{"NotTheFirstInMemory",
                 nullptr,
                 {"NAME"},
                 [](const std::string_view* v) { return v[0] == "d" || v[0] == "c"; },
                 "4"},
        FindCase{"EveryRowMatches", nullptr, {"NAME"}, [](const std::string_view*) { return true; }, "3"},
        FindCase{"SkipsRowsTheFilterHides",
                 [](CacheTest& t) {
                     t.cds.SetFilter("NAME = 'd'");
                     t.cds.SetFiltered(true);
                 },
                 {"NAME"},
                 [](const std::string_view* v) { return v[0] == "d" || v[0] == "c"; },
                 "2"},
        FindCase{"ValuesComeInTheOrderAskedUnpaddedDatesEmpty",
                 nullptr,
                 {"BORN", "NAME", "CODE"},
                 [](const std::string_view* v) { return v[0].empty() && v[1] == "d" && v[2] == "2"; },
                 "2"},
        FindCase{"NullAsEmpty",
                 [](CacheTest& t) {
                     t.cds.Append();
                     t.code->SetAsString("5");
                     t.cds.Post();
                 },
                 {"NAME", "CODE"},
                 [](const std::string_view* v) { return v[0].empty() && v[1] == "5"; },
                 "5"},
        FindCase{"PostsAPendingEditFirst",
                 [](CacheTest& t) {
                     t.Go("1");
                     t.cds.Edit();
                     t.name->SetAsString("e");
                 },
                 {"NAME"},
                 [](const std::string_view* v) { return v[0] == "e"; },
                 "1"},
        FindCase{"DeletedRowsAreNotTested",
                 [](CacheTest& t) {
                     t.Go("4");
                     t.cds.Delete();
                 },
                 {"NAME"},
                 [](const std::string_view* v) { return v[0] == "c"; },
                 nullptr},
        FindCase{"NoMatch", nullptr, {"NAME"}, [](const std::string_view*) { return false; }, nullptr},
        FindCase{"TheFilterHidesEveryRow",
                 [](CacheTest& t) {
                     t.cds.SetFilter("NAME = 'z'");
                     t.cds.SetFiltered(true);
                 },
                 {"NAME"},
                 [](const std::string_view*) { return true; },
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, FindVisibleOnAnEmptyCacheFindsNothing) {
    Open({});
    EXPECT_EQ(cds.FindVisible({name}, [](const std::string_view*) { return true; }), -1);
}

// --- FindText -------------------------------------------------------------------------------------

struct TextCase {
    const char* name;
    std::function<void(CacheTest&)> arrange;
    const char* text;
    const char* found; ///< code of the row found, nullptr when none
};

class FindText : public CacheTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FindText, GivesTheFirstRowInIndexOrderThatHoldsTheText) {
    // In memory: 1 "Barolo", 2 "Dolcetto", 3 "Asti" (appended), 4 "Cortese" (appended), 5 "Barolo";
    // in order: 3, 1, 5, 4, 2.
    Open({R("1", T("Barolo"), N(), T("dry RED")), R("2", T("Dolcetto"), D(kAug19th2008), T("red fruit")),
          R("5", T("Barolo"), N(), T("red"))});
    cds.SetIndexFieldNames("NAME");
    AppendRow(*this, "3", "Asti");
    AppendRow(*this, "4", "Cortese");
    if (GetParam().arrange)
        GetParam().arrange(*this);
    const int row = cds.FindText({name, note, born}, GetParam().text);
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    if (!GetParam().found) {
        EXPECT_EQ(row, -1);
        return;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(Trim(cds.TextAt(row, code)), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindText,
                         ::testing::Values(TextCase{"CapitalsFindSmallLetters", nullptr, "CORT", "4"},
                                           TextCase{"SmallLettersFindCapitals", nullptr, "y red", "1"},
                                           TextCase{"FirstInOrderNotInMemory", nullptr, "red", "1"},
                                           TextCase{"EqualKeysInTheirOrder",
                                                    [](CacheTest& t) {
                                                        Rename(t, "1", "Barolo");
                                                    }, // unchanged key, but placed after 5
                                                    "red", "5"},
                                           TextCase{"AccentedLettersAreNotFolded",
                                                    [](CacheTest& t) { AppendRow(t, "6", "Ros\xC3\xA9"); },
                                                    "ROS\xC3\x89", nullptr},
                                           TextCase{"ReachesIntoThePadBlanks", nullptr, "asti   ", "3"},
                                           TextCase{"NotBeyondTheFieldsSize", nullptr, "asti       ",
                                                    nullptr},
                                           TextCase{"DatesAreNotSearched", nullptr, "2008", nullptr},
                                           TextCase{"SkipsRowsTheFilterHides",
                                                    [](CacheTest& t) {
                                                        t.cds.SetFilter("NAME = 'Dolcetto'");
                                                        t.cds.SetFiltered(true);
                                                    },
                                                    "red", "2"},
                                           TextCase{"PostsAPendingEditFirst",
                                                    [](CacheTest& t) {
                                                        t.Go("4");
                                                        t.cds.Edit();
                                                        t.note->SetAsString("fizz");
                                                    },
                                                    "ZZ", "4"},
                                           TextCase{"EmptyTextFindsNothing", nullptr, "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, FindTextGivesTheFirstMatchInOrderWhereverItLiesInMemory) {
    // Memory order is the reverse of index order; the first match in order is among equal keys,
    // and an edit moves it behind its twin.
    std::vector<std::vector<TestValue>> rows;
    const int count = 12000;
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%06d", count - i);
        rows.push_back(R(std::to_string(i).c_str(), T(key), N(), T("plain")));
    }
    rows[10][0] = T("the needle");
    rows[7000][0] = T("NEEDLE");
    rows[9000][2] = T("000050");
    rows[9000][0] = T("a needle");
    rows[10000][2] = T("000050");
    rows[10000][0] = T("needles");
    Open(rows);
    cds.SetIndexFieldNames("NAME");
    int row = cds.FindText({note}, "needle");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Trim(cds.TextAt(row, code)), "9000"); // key 000050, before 005000 and 011990
    Go("9000");
    cds.Edit();
    note->SetAsString("hay"); // now placed after its equal key
    cds.Post();
    cds.Edit();
    note->SetAsString("needle");
    cds.Post();
    row = cds.FindText({note}, "needle");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Trim(cds.TextAt(row, code)), "10000");
}

} // namespace
