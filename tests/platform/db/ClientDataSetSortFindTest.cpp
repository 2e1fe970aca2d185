// Ordering by any field with a sort kind, finding words as they are typed and value conditions,
// all beside the index order and the filter expression, with the current row kept throughout.

#include "CacheFixture.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using TSortField = TClientDataSet::TSortField;

// --- sort kinds -------------------------------------------------------------------------------------

struct SortCase {
    const char* name;
    TSortKind kind;
    bool byDate; ///< BORN instead of NOTE
    std::vector<std::vector<TestValue>> rows;
    const char* ascending;
    const char* descending;
};

// Rows are (code, name, born, note); the index is NAME, so equal values show in name order.
const SortCase kSortCases[] = {
    {"texts without case or accents",
     TSortKind::Text,
     false,
     {R("1", T("n1"), N(), T("b")), R("2", T("n0"), N(), T("B")),
      R("3", T("n2"), N(),
        T("\xC3\x89"
          "clat")),
      R("4", T("n3"), N(), T("echo")), R("5", T("n4"), N(), T("a")), R("6", T("n5"), N(), N()),
      R("7", T("n6"), N(), T("")), R("8", T("n7"), N(), T("\xC9t\xE9")), R("9", T("n8"), N(), T("Ete"))},
     // "Éclat" folds to "eclat", after "echo"; the Windows-1252 "Été" equals "Ete".
     "6,7,5,2,1,4,3,8,9",
     "8,9,3,4,2,1,5,6,7"},
    {"dates with empties",
     TSortKind::Natural,
     true,
     {R("1", T("n1"), D(200)), R("2", T("n2"), N()), R("3", T("n3"), D(100)), R("4", T("n0"), D(200)),
      R("5", T("n4"), N())},
     "2,5,3,4,1",
     "4,1,3,2,5"},
    {"vintages with NV",
     TSortKind::Number,
     false,
     {R("1", T("n1"), N(), T("2015")), R("2", T("n2"), N(), T("NV")), R("3", T("n3"), N(), T("1998")),
      R("4", T("n4"), N(), T("")), R("5", T("n0"), N(), T("nv")), R("6", T("n5"), N(), T("2015"))},
     "4,3,1,6,5,2",
     "5,2,1,6,3,4"},
    {"prices with currency signs and commas",
     TSortKind::Number,
     false,
     {R("1", T("n1"), N(),
        T("\xE2\x82\xAC"
          "12,50")),
      R("2", T("n2"), N(), T("$1,200.00")), R("3", T("n3"), N(), T("9.99")),
      R("4", T("n4"), N(), T("12.5 EUR")), R("5", T("n5"), N(), T("free")), R("6", T("n6"), N(), T("-3")),
      R("7", T("n7"), N(), T("1.250,5")), R("8", T("n8"), N(), T("99"))},
     "6,3,1,4,8,2,7,5",
     "5,7,2,8,1,4,3,6"},
};

class SortKindTest : public CacheTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortKindTest, AscendingDescendingAndBackToTheIndexOrderKeepingTheCurrentRow) {
    const SortCase& c = GetParam();
    Open(c.rows);
    cds.SetIndexFieldNames("NAME");
    const std::string byName = Codes();
    Go("3");
    const TField* field = c.byDate ? static_cast<const TField*>(born) : note;

    cds.SetSortFields({TSortField{field, c.kind, false}});
    EXPECT_EQ(Codes(), c.ascending);
    EXPECT_EQ(Current(), "3");
    cds.SetSortFields({TSortField{field, c.kind, true}});
    EXPECT_EQ(Codes(), c.descending);
    EXPECT_EQ(Current(), "3");
    cds.SetSortFields({});
    EXPECT_EQ(Codes(), byName);
    EXPECT_EQ(Current(), "3");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SortKindTest, ::testing::ValuesIn(kSortCases));

TEST_F(CacheTest, PostedAndAppendedRowsTakeTheirPlaceInTheChosenOrder) {
    Open({R("1", T("a"), N(), T("30")), R("2", T("b"), N(), T("10")), R("3", T("c"), N(), T("20"))});
    cds.SetIndexFieldNames("NAME");
    cds.SetSortFields({TSortField{note, TSortKind::Number, true}});
    EXPECT_EQ(Codes(), "1,3,2");

    Go("2");
    cds.Edit();
    note->SetAsString("25");
    cds.Post();
    EXPECT_EQ(Codes(), "1,2,3");
    EXPECT_EQ(Current(), "2");

    // An equal value goes among its equals by name.
    cds.Append();
    code->SetAsString("4");
    name->SetAsString("0");
    note->SetAsString("25.0");
    cds.Post();
    EXPECT_EQ(Codes(), "1,4,2,3");
    EXPECT_EQ(Current(), "4");

    // The order survives closing and opening again.
    cds.Close();
    provider.rows.push_back(R("5", T("d"), N(), T("99")));
    cds.Open();
    EXPECT_EQ(Codes(), "5,1,3,2");
}

// --- find as you type -------------------------------------------------------------------------------

struct FindCase {
    const char* name;
    const char* text;
    const char* found;
};

// Codes of rows: 1 Tokaji Aszú (UTF-8) / 2 Windows-1252 "Château Müller" / 3 words across fields / 4
// a memo / 5 a date only.
const FindCase kFindCases[] = {
    {"case and accents of UTF-8", "ASZU", "1"},
    {"an accented letter finds the plain one", "tok\xC3\xA1ji", "1"},
    {"Windows-1252 bytes compare as shown", "chateau m\xC3\xBCller", "2"},
    {"every word, each in any field", "pinot sancerre", "3"},
    {"a word in one field only is not enough", "pinot bordeaux", ""},
    {"memo text", "BLACKCURRANT", "4"},
    {"a date is not searched", "2008", ""},
    {"blanks alone find everything", "   ", "1,2,3,4,5,6"},
    {"several words in one field", "aszu tokaji", "1"},
    // A long text is read many places at a time: words at its start, across the places read at
    // once, at its very end, and one whose first and last letters match where the rest does not.
    {"a long text's start", "DEEP", "6"},
    {"a word across the places read at once", "cassis", "6"},
    {"two letters across them", "is,", "6"},
    {"a long text's very end", "finish", "6"},
    {"first and last letters alone are not enough", "cexar", ""},
    {"the word they belong to", "cedar", "6"},
};

class FindTest : public CacheTest, public ::testing::WithParamInterface<FindCase> {
protected:
    void SetUp() override {
        Open({R("1", T("Tokaji"), N(), T("Asz\xC3\xBA")), R("2", T("Ch\xE2teau"), N(), T("M\xFCller")),
              R("3", T("Pinot"), N(), T("from Sancerre")), R("4", T("Plain"), N(), T("ripe blackcurrant")),
              R("5", T("Dated"), D(kAug19th2008)),
              R("6", T("Long"), N(),
                T("Deep ruby; cassis, graphite and cedar over a long, fine-grained finish"))});
        cds.SetIndexFieldNames("CODE");
    }
};

TEST_P(FindTest, FindsRowsHoldingEveryWord) {
    cds.SetFindText({name, note, born}, GetParam().text);
    EXPECT_EQ(Codes(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Texts, FindTest, ::testing::ValuesIn(kFindCases));

TEST_F(CacheTest, TypingNarrowsAndErasingWidensKeepingTheCurrentRowWhileItShows) {
    Open({R("1", T("merlot")), R("2", T("malbec")), R("3", T("marsanne")), R("4", T("muscat"))});
    cds.SetIndexFieldNames("NAME");
    Go("3");
    const std::vector<const TField*> fields{name};
    const std::pair<const char*, const char*> steps[] = {{"m", "2,3,1,4"}, {"ma", "2,3"}, {"mar", "3"},
                                                         {"marx", ""},     {"mar", "3"},  {"m", "2,3,1,4"},
                                                         {"", "2,3,1,4"}};
    for (const auto& [text, codes] : steps) {
        cds.SetFindText(fields, text);
        EXPECT_EQ(Codes(), codes) << text;
    }
    // "marx" showed nothing; the first row that showed again became current and stayed so.
    EXPECT_EQ(Current(), "3");

    // A row edited while a find applies shows or hides by its new text.
    cds.SetFindText(fields, "mal");
    Go("2");
    cds.Edit();
    name->SetAsString("merlot b");
    cds.Post();
    EXPECT_EQ(Codes(), "");
    cds.SetFindText(fields, "merlot");
    EXPECT_EQ(Codes(), "1,2");
}

// --- conditions beside the filter expression ----------------------------------------------------------

TEST_F(CacheTest, ConditionsCombineWithTheFilterExpressionAndTheFindText) {
    // name plays the type; NOTE a vintage; BORN a tasting date.
    Open({R("1", T("Red"), D(100), T("2015")), R("2", T("Red"), N(), T("2018")),
          R("3", T("White"), D(0), T("2016")), R("4", T("Red"), D(300), T("NV")),
          R("5", T("Rose"), D(200), T("2017"))});
    cds.SetIndexFieldNames("CODE");
    cds.SetFiltered(true);
    cds.SetFilter("NAME = 'Red'");
    const std::string typeAlone = Codes();
    EXPECT_EQ(typeAlone, "1,2,4");

    using K = TValueCondition::Kind;
    auto numbers = [](const TField* f, std::optional<double> min, std::optional<double> max) {
        TValueCondition c;
        c.field = f->Index();
        c.kind = K::NumberRange;
        c.min = min;
        c.max = max;
        return c;
    };
    auto dates = [](const TField* f, int32_t from, int32_t to) {
        TValueCondition c;
        c.field = f->Index();
        c.kind = K::DateRange;
        c.from = from;
        c.to = to;
        return c;
    };
    auto oneOf = [](const TField* f, std::vector<std::string> values) {
        TValueCondition c;
        c.field = f->Index();
        c.kind = K::OneOf;
        c.values = std::move(values);
        return c;
    };
    TValueCondition noDate;
    noDate.field = born->Index();
    noDate.kind = K::NoDate;
    struct Case {
        const char* name;
        std::vector<TValueCondition> conditions;
        const char* filtered; ///< with the filter expression
        const char* all;      ///< filtering off
    };
    const Case cases[] = {
        {"vintage range", {numbers(note, 2015, 2016)}, "1", "1,3"},
        {"never tasted: NULL or day 0", {noDate}, "2", "2,3"},
        {"date range", {dates(born, 150, 300)}, "4", "4,5"},
        {"several types", {oneOf(name, {"Rose", "White"})}, "", "3,5"},
        {"two conditions", {numbers(note, 2016, {}), noDate}, "2", "2,3"},
        {"none", {}, "1,2,4", "1,2,3,4,5"},
    };
    for (const Case& c : cases) {
        cds.SetFiltered(true);
        cds.SetConditions(c.conditions);
        EXPECT_EQ(Codes(), c.filtered) << c.name;
        cds.SetFiltered(false);
        EXPECT_EQ(Codes(), c.all) << c.name;
    }
    // With every condition gone the filter expression alone shows what it did.
    cds.SetFiltered(true);
    EXPECT_EQ(Codes(), typeAlone);

    cds.SetConditions({numbers(note, 2000, {})});
    cds.SetFindText({name}, "red");
    EXPECT_EQ(Codes(), "1,2");
    EXPECT_EQ(cds.TotalCount(), 5);
    cds.SetFindText({name}, "");
    cds.SetConditions({});
    EXPECT_EQ(Codes(), typeAlone);
}

// --- what is kept to sort, find and filter follows the rows ---------------------------------------

// Sort keys, folded texts and parsed values are kept from their first use on; rows changed while
// another view applies must come out by their new values when the kept ones are used again.

void SetNote(CacheTest& t, const char* code, const char* note) {
    t.Go(code);
    t.cds.Edit();
    t.note->SetAsString(note);
    t.cds.Post();
}

TEST_F(CacheTest, KeptSortKeysFollowRowsChangedInAnotherOrder) {
    Open({R("1", T("a"), N(), T("30")), R("2", T("b"), N(), T("10")), R("3", T("c"), N(), T("20"))});
    cds.SetIndexFieldNames("NAME");
    const TSortField byNote{note, TSortKind::Number, false}, byNoteDown{note, TSortKind::Number, true};
    cds.SetSortFields({byNote});
    EXPECT_EQ(Codes(), "2,3,1");
    cds.SetSortFields({});
    SetNote(*this, "1", "5");
    cds.Append();
    code->SetAsString("4");
    name->SetAsString("d");
    note->SetAsString("15");
    cds.Post();
    cds.SetSortFields({byNote});
    EXPECT_EQ(Codes(), "1,2,4,3");
    cds.SetSortFields({byNoteDown});
    EXPECT_EQ(Codes(), "3,4,2,1");

    // Changed while ordered by the note: back in the order by name, and by the note again.
    Go("4");
    cds.Delete();
    Rename(*this, "2", "e");
    EXPECT_EQ(Codes(), "3,2,1");
    cds.SetSortFields({});
    EXPECT_EQ(Codes(), "1,3,2");
    cds.SetSortFields({byNote});
    EXPECT_EQ(Codes(), "1,2,3");
    EXPECT_EQ(Current(), "2");
}

TEST_F(CacheTest, KeptFoldedTextsFollowRowsChangedWhileNothingIsSought) {
    Open({R("1", T("merlot")), R("2", T("malbec")), R("3", T("syrah"))});
    cds.SetIndexFieldNames("NAME");
    const std::vector<const TField*> fields{name};
    cds.SetFindText(fields, "mal");
    EXPECT_EQ(Codes(), "2");
    cds.SetFindText(fields, "");

    Rename(*this, "3", "M\xC3\xA1laga");
    AppendRow(*this, "4", "MALT");
    Go("2");
    cds.Delete();
    // Many changes of one row leave most of what was folded behind, which is then folded afresh.
    for (int i = 0; i <= 20; ++i)
        Rename(*this, "1", ("merlot " + std::to_string(i)).c_str());
    cds.SetFindText(fields, "mal");
    EXPECT_EQ(Codes(), "4,3");
    cds.SetFindText(fields, "merlot 20");
    EXPECT_EQ(Codes(), "1");
    cds.SetFindText(fields, "merlot 2");
    EXPECT_EQ(Codes(), "1");
}

TEST_F(CacheTest, KeptValuesFollowChangedRowsAndFewPassingRowsKeepTheOrder) {
    // 100 rows whose names run against their codes; two hold a recent vintage.
    std::vector<std::vector<TestValue>> rows;
    for (int i = 1; i <= 100; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "n%03d", 101 - i);
        rows.push_back(R(std::to_string(i).c_str(), T(name), D(i), T(i == 7 || i == 23 ? "2015" : "1990")));
    }
    Open(rows);
    cds.SetIndexFieldNames("NAME");
    TValueCondition recent;
    recent.field = note->Index();
    recent.kind = TValueCondition::Kind::NumberRange;
    recent.min = 2010;
    TValueCondition early;
    early.field = born->Index();
    early.kind = TValueCondition::Kind::DateRange;
    early.to = 50;
    cds.SetConditions({recent});
    EXPECT_EQ(Codes(), "23,7");

    cds.SetConditions({});
    SetNote(*this, "30", "2016");
    Redate(*this, "23", 80);
    cds.SetConditions({recent});
    EXPECT_EQ(Codes(), "30,23,7");
    cds.SetConditions({recent, early});
    EXPECT_EQ(Codes(), "30,7");

    // Added while the conditions apply, and then in an order by the note.
    cds.SetConditions({recent});
    cds.Append();
    code->SetAsString("101");
    name->SetAsString("n000");
    note->SetAsString("2017");
    cds.Post();
    EXPECT_EQ(Codes(), "101,30,23,7");
    cds.SetSortFields({TSortField{note, TSortKind::Number, false}});
    cds.SetConditions({recent});
    EXPECT_EQ(Codes(), "23,7,30,101");
    // Most rows passing take the other way to the same order.
    recent.min = 1980;
    cds.SetConditions({recent});
    EXPECT_EQ(cds.RecordCount(), 101);
    EXPECT_EQ(Codes().substr(0, 9), "100,99,98");
}

} // namespace

TEST_F(CacheTest, TextsReadiedInStepsFollowRowsChangedMeanwhile) {
    // More rows than one step readies, so that changes land both behind and ahead of the pass.
    std::vector<std::vector<TestValue>> rows;
    for (int i = 1; i <= 3000; ++i)
        rows.push_back(R(std::to_string(i).c_str(), T("wine"), N(), T(i == 2900 ? "Tr\xC3\xA8s vieux" : "")));
    Open(rows);
    cds.SetIndexFieldNames("CODE");
    const std::vector<const TField*> fields{name, note};
    int steps = 0;
    // A budget of nothing still readies a step's rows each call.
    while (steps < 3 && cds.PrepareFind(fields, std::chrono::milliseconds(0)))
        ++steps;
    ASSERT_EQ(steps, 3);
    EXPECT_FALSE(cds.FindPrepared(fields));
    Rename(*this, "11", "M\xC3\xA1laga"); // readied already
    Rename(*this, "2500", "malaga b");    // not reached yet
    Go("2900");
    cds.Delete();
    AppendRow(*this, "3001", "MALAGA C");
    while (cds.PrepareFind(fields, std::chrono::milliseconds(0)))
        ++steps;
    EXPECT_TRUE(cds.FindPrepared(fields));
    EXPECT_FALSE(cds.FindPrepared({name}));

    cds.SetFindText(fields, "malaga");
    EXPECT_EQ(Codes(), "11,2500,3001");
    cds.SetFindText(fields, "tres");
    EXPECT_EQ(Codes(), "");
    // The find read what was readied: nothing was folded afresh.
    EXPECT_TRUE(cds.FindPrepared(fields));
}

TEST_F(CacheTest, SumOfTheVisibleRowsNumbersFollowsFiltersAndEdits) {
    Open({R("1", T("a"), N(), T("12")),
          R("2", T("b"), N(),
            T("\xE2\x82\xAC"
              "3,50")),
          R("3", T("a"), N(), T("none")), R("4", T("a"), N(), N()), R("5", T("b"), N(), T("1,000"))});
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 1015.5);
    cds.SetFindText({name}, "a");
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 12);
    // The row being edited counts as its edit buffer until it is posted or cancelled.
    Go("1");
    cds.Edit();
    note->SetAsString("20");
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 20);
    cds.Cancel();
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 12);
    Go("4");
    cds.Edit();
    note->SetAsString("7");
    cds.Post();
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 19);
    cds.SetFindText({name}, "");
    EXPECT_DOUBLE_EQ(cds.SumVisible(note), 1022.5);
}
