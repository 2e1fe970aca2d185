// The client dataset on its own: a provider in the test serves rows and answers applies, so
// binding, order, filter, cursor, editing, the change log and notifications are checked without a
// database.

#include "platform/db/ClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSource.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <ostream>
#include <random>
#include <set>

namespace {

struct TestValue {
    bool isNull = true;
    std::string text;
    int days = 0;
};
TestValue N() {
    return {};
}
TestValue T(std::string s) {
    return {false, std::move(s), 0};
}
TestValue D(int days) {
    return {false, {}, days};
}

constexpr int kAug19th2008 = 39679;

// Cases of the tables below print as their name (found by argument-dependent lookup).
template <class Case> auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

std::string Show(const std::vector<TColumnValue>& values, const std::vector<TDeltaField>& fields) {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) {
        s += i ? "|" : "";
        s += values[i].IsNull                        ? "~"
             : fields[i].Kind == TColumnKind::ckDate ? std::to_string(values[i].Days)
                                                     : std::string(values[i].Text);
    }
    return s;
}

// Serves a table in column order and records every apply as text.
class TestProvider : public IRecordProvider {
public:
    std::vector<TColumnInfo> columns = {{"NOTE", TColumnKind::ckTextBlob, 0},
                                        {"EXTRA", TColumnKind::ckOther, 0},
                                        {"name", TColumnKind::ckText, 10},
                                        {"CODE", TColumnKind::ckText, 4},
                                        {"Born", TColumnKind::ckDate, 0}};
    std::vector<std::vector<TestValue>> rows;
    bool failReading = false;

    std::set<size_t> refuse; ///< positions in the delta the database refuses
    bool failApply = false;
    int applyCalls = 0;
    std::vector<TDeltaField> fields;
    std::vector<std::string> delta; ///< "modify old > new", "insert > new", "delete old >"

    void GetRecords(TPacketSink& sink) override {
        sink.Columns(columns);
        for (const auto& row : rows) {
            std::vector<TColumnValue> values;
            for (const auto& v : row)
                values.push_back(TColumnValue{v.isNull, v.text, v.days});
            sink.Row(values.data());
            if (failReading)
                throw EIBError("read failed");
        }
    }

    std::vector<TApplyResult> ApplyDelta(const std::vector<TDeltaField>& f,
                                         const std::vector<TDeltaRecord>& records) override {
        ++applyCalls;
        if (failApply)
            throw EIBError("connection lost");
        fields = f;
        delta.clear();
        std::vector<TApplyResult> results;
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& r = records[i];
            const char* kind = r.Kind == TUpdateKind::ukModify   ? "modify "
                               : r.Kind == TUpdateKind::ukInsert ? "insert "
                                                                 : "delete ";
            delta.push_back(kind + Show(r.OldValues, f) + " > " + Show(r.NewValues, f));
            results.push_back(refuse.count(i) ? TApplyResult{false, "refused " + std::to_string(i)}
                                              : TApplyResult{true, {}});
        }
        return results;
    }
};

// A row in the provider's column order: NOTE, EXTRA, name, CODE, Born.
std::vector<TestValue> R(const char* code, TestValue name, TestValue born = N(), TestValue note = N()) {
    return {std::move(note), T("ignored"), std::move(name), T(code), std::move(born)};
}

class RecordingLink : public TDataLink {
public:
    std::vector<std::string> events;
    std::function<void()> onUpdateData;

    void ActiveChanged() override { events.push_back("active"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void RecordChanged(TField* f) override { events.push_back("record:" + (f ? f->FieldName : "*")); }
    void DataSetScrolled() override { events.push_back("scrolled"); }
    void EditingChanged() override { events.push_back("editing"); }
    void UpdateData() override {
        events.push_back("update");
        if (onUpdateData)
            onUpdateData();
    }
};

using Events = std::vector<std::string>;

template <class F> F* Add(TClientDataSet& cds, const char* fieldName, int size = 0) {
    auto field = std::make_unique<F>();
    field->FieldName = fieldName;
    if constexpr (std::is_same_v<F, TStringField>) {
        field->Size = size;
        field->FixedChar = true;
    }
    return cds.AddField(std::move(field));
}

// Public: the tables of cases below act on it through lambdas.
class CacheTest : public ::testing::Test {
public:
    CacheTest() {
        cds.Name = "WinesCDS";
        code = Add<TStringField>(cds, "CODE", 4);
        name = Add<TStringField>(cds, "NAME", 10);
        born = Add<TDateField>(cds, "BORN");
        note = Add<TMemoField>(cds, "NOTE");
        note->ProviderFlags = pfInUpdate;
        cds.SetProvider(&provider);
        source.SetDataSet(&cds);
        link.SetDataSource(&source);
    }

    void Open(std::vector<std::vector<TestValue>> rows) {
        provider.rows = std::move(rows);
        cds.Open();
        link.events.clear();
    }

    /// The visible rows' codes in order, e.g. "1,3,2".
    std::string Codes() const {
        std::string s;
        for (int i = 0; i < cds.RecordCount(); ++i)
            s += (i ? "," : "") + Trim(cds.TextAt(i, code));
        return s;
    }

    std::string Current() const { return Trim(code->AsString()); }

    void Go(const char* c) { ASSERT_TRUE(cds.Locate("CODE", c, loCaseInsensitive | loPartialKey)) << c; }

    TestProvider provider;
    TClientDataSet cds;
    TDataSource source;
    RecordingLink link;
    TStringField* code;
    TStringField* name;
    TDateField* born;
    TMemoField* note;
};

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

// --- opening ------------------------------------------------------------------------------------

TEST_F(CacheTest, OpenBindsFieldsByNameIgnoringCaseAndReadsTheFirstRow) {
    Open({R("a1", T("Red      "), D(kAug19th2008), T("  line one\nline two  ")), R("b2", N())});

    EXPECT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_TRUE(cds.Bof());
    EXPECT_FALSE(cds.Eof());
    // Fixed-char fields read back padded to their size, as the database returns them.
    EXPECT_EQ(code->AsString(), "a1  ");
    EXPECT_EQ(name->AsString(), "Red       ");
    EXPECT_EQ(born->AsString(), "2008-08-19");
    EXPECT_EQ(born->AsDateTime(), kAug19th2008);
    EXPECT_EQ(note->AsString(), "  line one\nline two  ");

    cds.Next();
    EXPECT_TRUE(name->IsNull());
    EXPECT_EQ(name->AsString(), "");
    EXPECT_EQ(born->AsString(), "");
    EXPECT_EQ(born->AsDateTime(), 0);
    EXPECT_EQ(cds.TextAt(0, name), "Red       ");
    EXPECT_EQ(cds.DateTimeAt(0, born), kAug19th2008);
    EXPECT_TRUE(cds.IsNullAt(1, born));
}

struct OpenFailure {
    const char* name;
    std::function<void(CacheTest&, TestProvider&, TClientDataSet&)> arrange;
    const char* message;
};

class OpenFails : public CacheTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFails, AndTheDatasetStaysClosed) {
    provider.rows = {R("a1", T("Red"))};
    GetParam().arrange(*this, provider, cds);
    link.events.clear();
    try {
        cds.Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 0);
    EXPECT_EQ(link.events, Events{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFails,
    ::testing::Values(
        OpenFailure{"MissingColumn",
                    [](CacheTest&, TestProvider& p, TClientDataSet&) { p.columns[2].Name = "TITLE"; },
                    "WinesCDS: Field 'NAME' not found"},
        OpenFailure{
            "DateFieldOnATextColumn",
            [](CacheTest&, TestProvider& p, TClientDataSet&) { p.columns[4].Kind = TColumnKind::ckText; },
            "WinesCDS: Type mismatch for field 'BORN', expecting: Date actual: String"},
        OpenFailure{
            "StringFieldOnABlob",
            [](CacheTest&, TestProvider& p, TClientDataSet&) { p.columns[2].Kind = TColumnKind::ckTextBlob; },
            "WinesCDS: Type mismatch for field 'NAME', expecting: String actual: Memo"},
        OpenFailure{
            "MemoFieldOnATextColumn",
            [](CacheTest&, TestProvider& p, TClientDataSet&) { p.columns[0].Kind = TColumnKind::ckText; },
            "WinesCDS: Type mismatch for field 'NOTE', expecting: Memo actual: String"},
        OpenFailure{"NoProvider",
                    [](CacheTest&, TestProvider&, TClientDataSet& c) { c.SetProvider(nullptr); },
                    "WinesCDS: Missing data provider or data packet"},
        OpenFailure{"ReadingFails",
                    [](CacheTest&, TestProvider& p, TClientDataSet&) { p.failReading = true; },
                    "read failed"},
        OpenFailure{"UnknownIndexField",
                    [](CacheTest&, TestProvider&, TClientDataSet& c) { c.SetIndexFieldNames("Vintage"); },
                    "WinesCDS: Field 'Vintage' not found"},
        OpenFailure{"BadFilter",
                    [](CacheTest&, TestProvider&, TClientDataSet& c) {
                        c.SetFilter("Name = Red");
                        c.SetFiltered(true);
                    },
                    "WinesCDS: Invalid filter expression: Name = Red"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- errors of the closed, empty and browsing dataset -------------------------------------------

struct Misuse {
    const char* name;
    bool open;
    std::function<void(CacheTest&)> action;
    const char* message;
};

class MisuseRaises : public CacheTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(MisuseRaises, TheDelphiStyleMessage) {
    if (GetParam().open)
        Open({});
    EXPECT_EQ(MessageOf([this] { GetParam().action(*this); }), GetParam().message);
}

const char* const kClosed = "WinesCDS: Cannot perform this operation on a closed dataset";
const char* const kNotEditing = "WinesCDS: Dataset not in edit or insert mode";

INSTANTIATE_TEST_SUITE_P(
    Cases, MisuseRaises,
    ::testing::Values(
        Misuse{"FirstWhenClosed", false, [](CacheTest& t) { t.cds.First(); }, kClosed},
        Misuse{"NextWhenClosed", false, [](CacheTest& t) { t.cds.Next(); }, kClosed},
        Misuse{"LocateWhenClosed", false, [](CacheTest& t) { t.cds.Locate("ID", "x", loCaseInsensitive); },
               kClosed},
        Misuse{"AppendWhenClosed", false, [](CacheTest& t) { t.cds.Append(); }, kClosed},
        Misuse{"EditWhenClosed", false, [](CacheTest& t) { t.cds.Edit(); }, kClosed},
        Misuse{"PostWhenClosed", false, [](CacheTest& t) { t.cds.Post(); }, kClosed},
        Misuse{"DeleteWhenClosed", false, [](CacheTest& t) { t.cds.Delete(); }, kClosed},
        Misuse{"ApplyWhenClosed", false, [](CacheTest& t) { t.cds.ApplyUpdates(-1); }, kClosed},
        Misuse{"ReadWhenClosed", false, [](CacheTest& t) { t.name->AsString(); }, kClosed},
        Misuse{"DeleteWhenEmpty", true, [](CacheTest& t) { t.cds.Delete(); },
               "WinesCDS: Cannot perform this operation on an empty dataset"},
        Misuse{"PostWhenBrowsing", true, [](CacheTest& t) { t.cds.Post(); }, kNotEditing},
        Misuse{"WriteWhenBrowsing", true, [](CacheTest& t) { t.name->SetAsString("x"); }, kNotEditing},
        Misuse{"WriteWhenClosed", false, [](CacheTest& t) { t.born->SetAsDateTime(1); }, kNotEditing},
        Misuse{"UnknownField", false, [](CacheTest& t) { t.cds.FieldByName("Xyz"); },
               "WinesCDS: Field 'Xyz' not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, AnEmptyDatasetReadsEmptyAndEditAppends) {
    Open({});
    EXPECT_TRUE(cds.Bof());
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 0);
    EXPECT_EQ(name->AsString(), "");
    EXPECT_EQ(born->AsDateTime(), 0);
    EXPECT_EQ(cds.TextAt(0, name), "");

    cds.Edit();
    EXPECT_EQ(cds.State(), TDataSetState::dsInsert);
    code->SetAsString("n1");
    cds.Post();
    EXPECT_EQ(Codes(), "n1");
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.ChangeCount(), 1);
}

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

// --- cursor ---------------------------------------------------------------------------------------

TEST_F(CacheTest, NextOnTheLastRowSetsEofAndKeepsIt) {
    Open({R("1", T("a")), R("2", T("b"))});
    int seen = 0;
    for (cds.First(); !cds.Eof(); cds.Next())
        ++seen;
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(Current(), "2");
    EXPECT_FALSE(cds.Bof());
    EXPECT_EQ(link.events, (Events{"scrolled", "scrolled"})); // one move, then only Eof changed
    link.events.clear();
    cds.Next();
    EXPECT_EQ(link.events, Events{});

    cds.Prior();
    EXPECT_EQ(Current(), "1");
    EXPECT_FALSE(cds.Eof());
    cds.Prior();
    EXPECT_TRUE(cds.Bof());
    EXPECT_EQ(Current(), "1");
    cds.Last();
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 2);
    cds.SetRecNo(1);
    EXPECT_EQ(Current(), "1");
    EXPECT_FALSE(cds.Eof());
}

struct LocateCase {
    const char* name;
    const char* field;
    const char* value;
    TLocateOptions options;
    const char* found; ///< code of the row found, nullptr when none
};

class LocateFinds : public CacheTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateFinds, TheFirstMatchingRowOrKeepsTheCurrent) {
    Open({R("1", T("Merlot")), R("2", T("Chablis"), D(kAug19th2008)), R("3", T("chablis")),
          R("4", T("Chab"))});
    cds.Last();
    const auto& c = GetParam();
    EXPECT_EQ(cds.Locate(c.field, c.value, c.options), c.found != nullptr);
    EXPECT_EQ(Current(), c.found ? c.found : "4");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateFinds,
    ::testing::Values(LocateCase{"PaddedTextIgnoringCase", "name", "CHABLIS   ", loCaseInsensitive, "2"},
                      LocateCase{"CaseSensitive", "NAME", "chablis   ", 0, "3"},
                      LocateCase{"PartialKey", "NAME", "CHAB", loCaseInsensitive | loPartialKey, "2"},
                      LocateCase{"DateAsText", "BORN", "2008-08-19", 0, "2"},
                      LocateCase{"NoMatch", "NAME", "Riesling  ", loCaseInsensitive, nullptr},
                      LocateCase{"UnpaddedDoesNotEqualPadded", "NAME", "Merlot", 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// --- writing values -------------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    const char* field;
    std::string written;
    std::string read;                  ///< AsString afterwards
    std::optional<std::string> stored; ///< value handed to the provider; none for NULL
};

class WritingText : public CacheTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritingText, IsCutBlankTrimmedOrNulledAsTheFieldWants) {
    Open({R("1", T("x"), N(), T("n"))});
    const auto& c = GetParam();
    TField* field = cds.FieldByName(c.field);
    cds.Edit();
    field->SetAsString(c.written);
    EXPECT_EQ(field->AsString(), c.read);
    EXPECT_EQ(field->IsNull(), !c.stored);
    cds.Post();
    EXPECT_EQ(field->AsString(), c.read);
    cds.ApplyUpdates(-1);
    ASSERT_EQ(provider.delta.size(), 1u);
    const std::string& d = provider.delta[0];
    const std::string newValues = d.substr(d.find(" > ") + 3);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t bar = newValues.find('|', start);
        parts.push_back(newValues.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    EXPECT_EQ(parts[static_cast<size_t>(field->Index())], c.stored.value_or("~"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritingText,
    ::testing::Values(WriteCase{"CutAtSize", "NAME", "Sauvignon Blanc", "Sauvignon ", "Sauvignon"},
                      WriteCase{"CutBeforeASplitCharacter", "NAME", "abcdefghi\xC3\xA9", "abcdefghi ",
                                "abcdefghi"},
                      // Windows-1252 quotes look like UTF-8 continuation bytes but are characters.
                      WriteCase{"EightBitCutAtSize", "NAME", "abcdefghi\x92\x92", "abcdefghi\x92",
                                "abcdefghi\x92"},
                      WriteCase{"WholeCharactersUpToSize", "CODE", "\xE2\x82\xAC\xE2\x82\xAC",
                                "\xE2\x82\xAC ", "\xE2\x82\xAC"},
                      WriteCase{"TrailingBlanksDropped", "NAME", "Red  ", "Red       ", "Red"},
                      WriteCase{"EmptyTextIsNull", "NAME", "", "", std::nullopt},
                      WriteCase{"BlankTextIsNull", "CODE", "    ", "", std::nullopt},
                      WriteCase{"MemoKeepsItsWholeText", "NOTE", std::string(300, 'n') + "  ",
                                std::string(300, 'n') + "  ", std::string(300, 'n') + "  "},
                      WriteCase{"EmptyMemoIsNull", "NOTE", "", "", std::nullopt},
                      WriteCase{"DateFromText", "BORN", "2008-08-19", "2008-08-19", "39679"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, ADateKeepsOnlyItsDate) {
    Open({R("1", T("x"))});
    cds.Edit();
    born->SetAsDateTime(kAug19th2008 + 0.75);
    EXPECT_EQ(born->AsDateTime(), kAug19th2008);
    EXPECT_EQ(born->AsString(), "2008-08-19");
    born->SetAsDateTime(-1.5); // 29 December 1899, noon: the day is truncated toward zero
    EXPECT_EQ(born->AsDateTime(), -1);
    EXPECT_EQ(born->AsString(), "1899-12-29");
    born->Clear();
    EXPECT_TRUE(born->IsNull());
    EXPECT_TRUE(cds.Modified());
}

TEST_F(CacheTest, WritingOneFieldKeepsTheOthersOfTheRow) {
    // A longer value re-lays the compact row; its neighbours must come through intact.
    Open({R("1", T("Merlot"), D(kAug19th2008), T("kept note"))});
    cds.Edit();
    name->SetAsString(std::string(500, 'x'));
    cds.Post();
    EXPECT_EQ(name->AsString(), std::string(10, 'x'));
    EXPECT_EQ(born->AsDateTime(), kAug19th2008);
    EXPECT_EQ(note->AsString(), "kept note");
    EXPECT_EQ(code->AsString(), "1   ");
}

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

void Rename(CacheTest& t, const char* code, const char* name) {
    t.Go(code);
    t.cds.Edit();
    t.name->SetAsString(name);
    t.cds.Post();
}

void AppendRow(CacheTest& t, const char* code, const char* name) {
    t.cds.Append();
    t.code->SetAsString(code);
    t.name->SetAsString(name);
    t.cds.Post();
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

// --- the filter kept in step with changes -------------------------------------------------------

void Redate(CacheTest& t, const char* code, int days) {
    t.Go(code);
    t.cds.Edit();
    t.born->SetAsDateTime(days);
    t.cds.Post();
}

void ApplyRefusing(CacheTest& t, std::set<size_t> refused) {
    const int count = static_cast<int>(refused.size());
    t.provider.refuse = std::move(refused);
    EXPECT_EQ(t.cds.ApplyUpdates(-1), count);
}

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

// --- deleting -------------------------------------------------------------------------------------

TEST_F(CacheTest, DeleteMakesTheRowAtTheSamePlaceOrTheNewLastCurrent) {
    Open({R("1", T("a")), R("2", T("b")), R("3", T("c"))});
    Go("2");
    cds.Delete();
    EXPECT_EQ(Codes(), "1,3");
    EXPECT_EQ(Current(), "3");
    cds.Delete();
    EXPECT_EQ(Current(), "1");
    cds.Delete();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.ChangeCount(), 3);
}

TEST_F(CacheTest, DeleteWhileInsertingOnlyCancelsTheNewRow) {
    Open({R("1", T("a"))});
    cds.Append();
    code->SetAsString("2");
    cds.Delete();
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Codes(), "1");
    EXPECT_EQ(cds.ChangeCount(), 0);
}

// --- bound controls -------------------------------------------------------------------------------

TEST_F(CacheTest, ControlsGiveTheirPendingValuesBeforeAPost) {
    Open({R("1", T("a")), R("2", T("b"))});
    link.onUpdateData = [this] { name->SetAsString("typed"); };
    cds.Edit();
    cds.Post();
    EXPECT_EQ(Trim(name->AsString()), "typed");

    // A cursor move posts what a control still held.
    cds.Edit();
    link.onUpdateData = [this] { name->SetAsString("moved"); };
    cds.Next();
    EXPECT_EQ(Trim(cds.TextAt(0, name)), "moved");
    EXPECT_EQ(Current(), "2");
    EXPECT_EQ(cds.ChangeCount(), 1);
}

TEST_F(CacheTest, TheGridSeesTheEditBufferOnTheCurrentRow) {
    Open({R("1", T("a")), R("2", T("b"))});
    cds.Edit();
    name->SetAsString("z");
    EXPECT_EQ(Trim(cds.TextAt(0, name)), "z");
    EXPECT_EQ(Trim(cds.TextAt(1, name)), "b");
    cds.Cancel();
    EXPECT_EQ(Trim(cds.TextAt(0, name)), "a");
}

struct NotifyCase {
    const char* name;
    std::function<void(CacheTest&)> arrange;
    std::function<void(CacheTest&)> action;
    Events events;
};

class Notifies : public CacheTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(Notifies, OnlyWhatTheChangeNeeds) {
    Open({R("1", T("a")), R("2", T("c")), R("3", T("e"))});
    cds.SetIndexFieldNames("NAME");
    if (GetParam().arrange)
        GetParam().arrange(*this);
    link.events.clear();
    GetParam().action(*this);
    EXPECT_EQ(link.events, GetParam().events);
}

void EditName(CacheTest& t) {
    t.cds.Edit();
    t.name->SetAsString("b");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Notifies,
    ::testing::Values(
        NotifyCase{"Close", nullptr, [](CacheTest& t) { t.cds.Close(); }, {"active"}},
        NotifyCase{"Reopen",
                   [](CacheTest& t) { t.cds.Close(); },
                   [](CacheTest& t) { t.cds.Open(); },
                   {"active", "changed"}},
        NotifyCase{"CloseWhileEditing",
                   [](CacheTest& t) { t.cds.Edit(); },
                   [](CacheTest& t) { t.cds.Close(); },
                   {"editing", "active"}},
        NotifyCase{"Next", nullptr, [](CacheTest& t) { t.cds.Next(); }, {"scrolled"}},
        NotifyCase{"FirstOnTheFirstRow",
                   [](CacheTest& t) { t.cds.First(); },
                   [](CacheTest& t) { t.cds.First(); },
                   {}},
        NotifyCase{"Edit", nullptr, [](CacheTest& t) { t.cds.Edit(); }, {"editing"}},
        NotifyCase{"FieldWrite",
                   [](CacheTest& t) { t.cds.Edit(); },
                   [](CacheTest& t) { t.born->SetAsDateTime(3); },
                   {"record:BORN"}},
        NotifyCase{
            "PostInPlace", EditName, [](CacheTest& t) { t.cds.Post(); }, {"update", "editing", "record:*"}},
        NotifyCase{"PostThatMovesTheRow",
                   [](CacheTest& t) {
                       t.cds.Edit();
                       t.name->SetAsString("z");
                   },
                   [](CacheTest& t) { t.cds.Post(); },
                   {"update", "editing", "changed"}},
        NotifyCase{
            "CancelOfAModifiedEdit", EditName, [](CacheTest& t) { t.cds.Cancel(); }, {"editing", "record:*"}},
        NotifyCase{"Append", nullptr, [](CacheTest& t) { t.cds.Append(); }, {"editing", "changed"}},
        NotifyCase{"CancelOfAnAppend",
                   [](CacheTest& t) { t.cds.Append(); },
                   [](CacheTest& t) { t.cds.Cancel(); },
                   {"editing", "changed"}},
        NotifyCase{"NextWithAnUnmodifiedEdit",
                   [](CacheTest& t) { t.cds.Edit(); },
                   [](CacheTest& t) { t.cds.Next(); },
                   {"update", "editing", "scrolled"}},
        NotifyCase{"Delete", nullptr, [](CacheTest& t) { t.cds.Delete(); }, {"changed"}},
        NotifyCase{"Filter",
                   [](CacheTest& t) { t.cds.SetFiltered(true); },
                   [](CacheTest& t) { t.cds.SetFilter("NAME = 'c'"); },
                   {"changed"}},
        NotifyCase{"ApplyWithoutRefusals",
                   [](CacheTest& t) { Rename(t, "1", "b"); },
                   [](CacheTest& t) { t.cds.ApplyUpdates(-1); },
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataSource, EitherSideMayGoFirst) {
    TClientDataSet cds;
    auto source = std::make_unique<TDataSource>();
    RecordingLink link;
    source->SetDataSet(&cds);
    link.SetDataSource(source.get());
    EXPECT_EQ(link.DataSet(), &cds);
    link.events.clear();

    source.reset();
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_EQ(link.DataSet(), nullptr);
    EXPECT_EQ(link.events, Events{"active"});

    TDataSource second;
    {
        TClientDataSet shortLived;
        second.SetDataSet(&shortLived);
        link.SetDataSource(&second);
        {
            RecordingLink other;
            other.SetDataSource(&second);
        }
        EXPECT_EQ(second.Links().size(), 1u);
    }
    EXPECT_EQ(second.DataSet(), nullptr);
    EXPECT_EQ(link.DataSet(), nullptr);
}

// --- order, filter and cursor against a plain model -----------------------------------------------

// The cache's rules written out the simplest way: ascending by the index field, NULL first, text
// bytewise as if the shorter were padded with blanks; a posted or restored row goes after the rows
// with an equal key; without an index, the provider's order and then the appended rows.
struct ModelRow {
    std::string code;
    std::optional<std::string> name; ///< as the cache keeps it: no trailing blanks
    std::optional<int> born;
    bool alive = true;
};

struct ModelEntry {
    int slot;
    TUpdateKind kind;
    ModelRow old;
};

enum class ModelIndex { None, Name, Born };

int PadCompare(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string DropTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string DateText(int days) {
    int y, m, d;
    DecodeDate(days, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct ModelRun {
    const char* name;
    unsigned seed;
    ModelIndex index;
    int rows;
    int steps;
};

class CacheModel : public CacheTest, public ::testing::WithParamInterface<ModelRun> {
protected:
    static constexpr int kCodeSize = 8;
    static constexpr int kNameSize = 32;
    static constexpr int kFirstDay = kAug19th2008 - 30;

    CacheModel() : m_rng(GetParam().seed), m_index(GetParam().index) {
        code->Size = kCodeSize;
        name->Size = kNameSize;
    }

    // --- random values ---------------------------------------------------------------------------

    size_t Pick(size_t n) { return m_rng() % n; }
    bool Chance(unsigned percent) { return m_rng() % 100 < percent; }

    /// A name as typed: many equal ones, long common prefixes, blanks and control bytes that
    /// compare against the pad, bytes above 0x7F; empty or trailing blanks sometimes.
    std::string RandomName() {
        static const char* const kPrefixes[] = {"",
                                                "Ch",
                                                "Chateau",
                                                "Chateau ",
                                                "Chateau Margaux",
                                                "Chateau Margaux ",
                                                "Chateau Margaux A",
                                                "Domaine de la Ro"};
        static const char* const kPieces[] = {" ", "\x01", "A", "B", "a", "b", "'", "~", "\xC3\xA9", "  x"};
        std::string s = kPrefixes[Pick(std::size(kPrefixes))];
        for (size_t n = Pick(4); n > 0; --n)
            s += kPieces[Pick(std::size(kPieces))];
        return s;
    }

    std::optional<int> RandomBorn() {
        if (Chance(10))
            return std::nullopt;
        return kFirstDay + static_cast<int>(Pick(60));
    }

    std::string NextCode() {
        char text[16];
        std::snprintf(text, sizeof text, "r%05d", m_nextCode++);
        return text;
    }

    // --- the model -------------------------------------------------------------------------------

    int Compare(int a, int b) const {
        const ModelRow& x = m_rows[static_cast<size_t>(a)];
        const ModelRow& y = m_rows[static_cast<size_t>(b)];
        switch (m_index) {
        case ModelIndex::Name:
            if (!x.name || !y.name)
                return static_cast<int>(x.name.has_value()) - static_cast<int>(y.name.has_value());
            return PadCompare(*x.name, *y.name);
        case ModelIndex::Born:
            if (!x.born || !y.born)
                return static_cast<int>(x.born.has_value()) - static_cast<int>(y.born.has_value());
            return *x.born < *y.born ? -1 : *x.born > *y.born;
        case ModelIndex::None:
            break;
        }
        return a < b ? -1 : a > b;
    }

    bool Less(int a, int b) const { return Compare(a, b) < 0; }

    bool Passes(int slot) const {
        const ModelRow& row = m_rows[static_cast<size_t>(slot)];
        if (!m_filterName && !m_filterBorn)
            return true;
        if (m_filterName)
            return row.name && *row.name == *m_filterName;
        return row.born && *row.born == *m_filterBorn;
    }

    std::vector<int> Visible() const {
        std::vector<int> visible;
        for (int slot : m_order)
            if (Passes(slot))
                visible.push_back(slot);
        return visible;
    }

    int PositionOf(int slot) const {
        const std::vector<int> visible = Visible();
        auto it = std::find(visible.begin(), visible.end(), slot);
        return it == visible.end() ? -1 : static_cast<int>(it - visible.begin());
    }

    int CurrentSlot() const { return m_cur >= 0 ? Visible()[static_cast<size_t>(m_cur)] : -1; }

    void Place(int slot) {
        m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), slot,
                                        [this](int a, int b) { return Less(a, b); }),
                       slot);
    }

    void Unplace(int slot) { m_order.erase(std::find(m_order.begin(), m_order.end(), slot)); }

    void SettleAt(int pos) {
        const int n = static_cast<int>(Visible().size());
        m_cur = n == 0 ? -1 : std::clamp(pos, 0, n - 1);
    }

    /// A posted row stays current; one the filter hides leaves current the row where it would be.
    void SettleOnPosted(int slot) {
        const int pos = PositionOf(slot);
        if (pos >= 0) {
            m_cur = pos;
            return;
        }
        int nearest = 0;
        for (int other : Visible())
            nearest += !Less(slot, other);
        SettleAt(nearest);
    }

    ModelEntry* EntryOf(int slot) {
        for (ModelEntry& e : m_log)
            if (e.slot == slot)
                return &e;
        return nullptr;
    }

    // --- operations on the cache and the model alike ----------------------------------------------

    void OpenWithRandomRows() {
        std::vector<std::vector<TestValue>> rows;
        for (int i = 0; i < GetParam().rows; ++i) {
            ModelRow row{NextCode(), std::nullopt, RandomBorn()};
            TestValue nameValue = N();
            if (!Chance(8)) {
                // The provider may hand an empty text (not NULL), or blanks only.
                const std::string raw = Chance(3) ? std::string(Pick(3), ' ') : RandomName();
                nameValue = T(raw);
                row.name = DropTrailingBlanks(raw);
            }
            rows.push_back(R(row.code.c_str(), nameValue, row.born ? D(*row.born) : N()));
            m_rows.push_back(row);
        }
        cds.SetIndexFieldNames(IndexNames(m_index));
        Open(std::move(rows));
        for (size_t slot = 0; slot < m_rows.size(); ++slot)
            m_order.push_back(static_cast<int>(slot));
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return Less(a, b); });
        SettleAt(0);
    }

    static const char* IndexNames(ModelIndex index) {
        return index == ModelIndex::Name ? "NAME" : index == ModelIndex::Born ? "BORN" : "";
    }

    void AppendRandomRow(const std::string& typed) {
        ModelRow row{NextCode(), std::nullopt, RandomBorn()};
        const bool leaveNull = Chance(8);
        cds.Append();
        code->SetAsString(row.code);
        if (!leaveNull) {
            name->SetAsString(typed);
            const std::string kept = DropTrailingBlanks(typed);
            if (!kept.empty())
                row.name = kept;
        }
        if (row.born)
            born->SetAsDateTime(*row.born);
        cds.Post();
        const int slot = static_cast<int>(m_rows.size());
        m_rows.push_back(row);
        m_log.push_back(ModelEntry{slot, TUpdateKind::ukInsert, {}});
        Place(slot);
        SettleOnPosted(slot);
        m_lastOp = "append " + row.code + " '" + Printable(typed) + "'";
    }

    void AppendRun() {
        // Many rows at one place in the order.
        const std::string typed = RandomName();
        const size_t count = 50 + Pick(250);
        for (size_t i = 0; i < count; ++i)
            AppendRandomRow(Chance(70) ? typed : typed + (Chance(50) ? "A" : "\x01"));
        m_lastOp = "append run of " + std::to_string(count) + " near '" + Printable(typed) + "'";
    }

    void GoToRandomRow() {
        const int n = cds.RecordCount();
        const int pos = static_cast<int>(Pick(static_cast<size_t>(n)));
        cds.SetRecNo(pos + 1);
        m_cur = pos;
    }

    /// Changes the name (to a new one, NULL or the same again) or the date of a random row.
    void EditRandomRow() {
        if (cds.RecordCount() == 0)
            return;
        GoToRandomRow();
        const int slot = CurrentSlot();
        ModelRow& row = m_rows[static_cast<size_t>(slot)];
        if (!EntryOf(slot))
            m_log.push_back(ModelEntry{slot, TUpdateKind::ukModify, row});
        Unplace(slot);
        cds.Edit();
        const size_t what = Pick(10);
        if (what < 6) {
            const std::string typed = RandomName();
            name->SetAsString(typed);
            const std::string kept = DropTrailingBlanks(typed);
            row.name = kept.empty() ? std::nullopt : std::optional<std::string>(kept);
            m_lastOp = "rename " + row.code + " to '" + Printable(typed) + "'";
        } else if (what < 7) {
            name->Clear();
            row.name.reset();
            m_lastOp = "clear name of " + row.code;
        } else if (what < 8) {
            // The same key again still counts as a change: the row goes after its equals. (An
            // empty text comes back as pad blanks and so is written as NULL.)
            const std::string shown = name->AsString();
            name->SetAsString(shown);
            const std::string kept = DropTrailingBlanks(shown);
            row.name = kept.empty() ? std::nullopt : std::optional<std::string>(kept);
            m_lastOp = "rewrite name of " + row.code;
        } else {
            row.born = RandomBorn();
            if (row.born)
                born->SetAsDateTime(*row.born);
            else
                born->Clear();
            m_lastOp = "redate " + row.code;
        }
        cds.Post();
        Place(slot);
        SettleOnPosted(slot);
    }

    void DeleteRandomRows(size_t count) {
        if (cds.RecordCount() == 0)
            return;
        GoToRandomRow();
        m_lastOp = "delete " + std::to_string(count) + " from " + std::to_string(m_cur + 1);
        for (size_t i = 0; i < count && cds.RecordCount() > 0; ++i) {
            const int slot = CurrentSlot();
            cds.Delete();
            if (ModelEntry* e = EntryOf(slot)) {
                if (e->kind == TUpdateKind::ukInsert)
                    m_log.erase(m_log.begin() + (e - m_log.data()));
                else
                    e->kind = TUpdateKind::ukDelete;
            } else {
                m_log.push_back(ModelEntry{slot, TUpdateKind::ukDelete, m_rows[static_cast<size_t>(slot)]});
            }
            m_rows[static_cast<size_t>(slot)].alive = false;
            Unplace(slot);
            SettleAt(m_cur);
        }
    }

    void FilterOnName() {
        std::vector<int> named;
        for (int slot : m_order)
            if (m_rows[static_cast<size_t>(slot)].name)
                named.push_back(slot);
        if (named.empty())
            return;
        const std::string value = *m_rows[static_cast<size_t>(named[Pick(named.size())])].name;
        std::string literal;
        for (char c : value)
            literal += c == '\'' ? "''" : std::string(1, c);
        cds.SetFilter("NAME = '" + literal + (Chance(30) ? "  '" : "'"));
        cds.SetFiltered(true);
        m_filterName = value;
        m_filterBorn.reset();
        SettleAt(0);
        m_lastOp = "filter on name '" + Printable(value) + "'";
    }

    void FilterOnBorn() {
        const int days = kFirstDay + static_cast<int>(Pick(60));
        cds.SetFilter("BORN = '" + DateText(days) + "'");
        cds.SetFiltered(true);
        m_filterBorn = days;
        m_filterName.reset();
        SettleAt(0);
        m_lastOp = "filter on date " + DateText(days);
    }

    void FilterOff() {
        if (!cds.Filtered())
            return;
        cds.SetFiltered(false);
        m_filterName.reset();
        m_filterBorn.reset();
        SettleAt(0);
        m_lastOp = "filter off";
    }

    void ChangeIndex() {
        const ModelIndex next = static_cast<ModelIndex>((static_cast<size_t>(m_index) + 1 + Pick(2)) % 3);
        const int current = CurrentSlot();
        cds.SetIndexFieldNames(IndexNames(next));
        m_index = next;
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return Less(a, b); });
        const int pos = current >= 0 ? PositionOf(current) : -1;
        SettleAt(pos >= 0 ? pos : 0);
        m_lastOp = std::string("index on '") + IndexNames(next) + "'";
    }

    void ApplyRefusingSome() {
        std::set<size_t> refused;
        for (size_t i = 0; i < m_log.size(); ++i)
            if (Chance(25))
                refused.insert(i);
        const int current = CurrentSlot();
        const int currentPos = m_cur;
        provider.refuse = refused;
        ASSERT_EQ(cds.ApplyUpdates(-1), static_cast<int>(refused.size()));
        for (size_t i : refused) {
            ModelEntry& e = m_log[i];
            switch (e.kind) {
            case TUpdateKind::ukModify:
                Unplace(e.slot);
                m_rows[static_cast<size_t>(e.slot)] = e.old;
                Place(e.slot);
                break;
            case TUpdateKind::ukInsert:
                Unplace(e.slot);
                m_rows[static_cast<size_t>(e.slot)].alive = false;
                break;
            case TUpdateKind::ukDelete:
                m_rows[static_cast<size_t>(e.slot)] = e.old;
                Place(e.slot);
                break;
            }
        }
        m_lastOp = "apply of " + std::to_string(m_log.size()) + " refusing " + std::to_string(refused.size());
        m_log.clear();
        if (refused.empty())
            return;
        const int pos = current >= 0 && m_rows[static_cast<size_t>(current)].alive ? PositionOf(current) : -1;
        SettleAt(pos >= 0 ? pos : currentPos);
    }

    /// Walks the rows with the cursor, both ways; the first row is current afterwards.
    std::string Walk() {
        std::vector<std::string> forward, backward;
        for (cds.First(); !cds.Eof(); cds.Next())
            forward.push_back(code->AsString());
        for (cds.Last(); !cds.Bof(); cds.Prior())
            backward.push_back(code->AsString());
        std::reverse(backward.begin(), backward.end());
        SettleAt(0);
        m_lastOp = "walk";
        std::vector<std::string> expected;
        for (int slot : Visible())
            expected.push_back(Padded(m_rows[static_cast<size_t>(slot)].code, kCodeSize));
        if (forward != expected)
            return "walking forward met " + std::to_string(forward.size()) + " rows, not the model's " +
                   std::to_string(expected.size()) + " in its order";
        if (backward != expected)
            return "walking backward met other rows";
        return "";
    }

    // --- comparing ---------------------------------------------------------------------------------

    static std::string Padded(const std::string& s, int size) {
        return s + std::string(static_cast<size_t>(std::max(0, size - static_cast<int>(s.size()))), ' ');
    }

    std::string Expected(int slot) const {
        const ModelRow& row = m_rows[static_cast<size_t>(slot)];
        return row.code + " " + (row.name ? "'" + Printable(*row.name) + "'" : "NULL") + " " +
               (row.born ? DateText(*row.born) : "NULL");
    }

    std::string Actual(int pos) const {
        return Trim(cds.TextAt(pos, code)) + " " +
               (cds.IsNullAt(pos, name) ? "NULL"
                                        : "'" + Printable(DropTrailingBlanks(cds.TextAt(pos, name))) + "'") +
               " " + (cds.IsNullAt(pos, born) ? "NULL" : cds.TextAt(pos, born));
    }

    /// What differs between the cache and the model; empty when nothing. The whole sequence is
    /// compared only when `everyRow`.
    std::string Mismatch(bool everyRow) const {
        const std::vector<int> visible = Visible();
        if (cds.RecordCount() != static_cast<int>(visible.size()))
            return "RecordCount " + std::to_string(cds.RecordCount()) + ", model " +
                   std::to_string(visible.size());
        if (cds.RecNo() != m_cur + 1)
            return "RecNo " + std::to_string(cds.RecNo()) + ", model " + std::to_string(m_cur + 1);
        if (m_cur >= 0 &&
            code->AsString() !=
                Padded(m_rows[static_cast<size_t>(visible[static_cast<size_t>(m_cur)])].code, kCodeSize))
            return "current row " + code->AsString() + ", model " +
                   Expected(visible[static_cast<size_t>(m_cur)]);
        if (cds.ChangeCount() != static_cast<int>(m_log.size()))
            return "ChangeCount " + std::to_string(cds.ChangeCount()) + ", model " +
                   std::to_string(m_log.size());
        if (!everyRow)
            return "";
        for (size_t i = 0; i < visible.size(); ++i) {
            const int pos = static_cast<int>(i);
            const ModelRow& row = m_rows[static_cast<size_t>(visible[i])];
            const bool same = cds.TextAt(pos, code) == Padded(row.code, kCodeSize) &&
                              cds.IsNullAt(pos, name) == !row.name &&
                              (!row.name || cds.TextAt(pos, name) == Padded(*row.name, kNameSize)) &&
                              cds.IsNullAt(pos, born) == !row.born &&
                              (!row.born || cds.DateTimeAt(pos, born) == *row.born);
            if (!same)
                return "row " + std::to_string(i + 1) + " of " + std::to_string(visible.size()) + " is " +
                       Actual(pos) + ", model " + Expected(visible[i]) +
                       (i > 0 ? " (after " + Expected(visible[i - 1]) + ")" : "");
        }
        return "";
    }

    std::mt19937 m_rng;
    ModelIndex m_index;
    std::vector<ModelRow> m_rows; ///< by slot: the provider's rows, then the appended ones
    std::vector<int> m_order;     ///< live slots in index order
    std::vector<ModelEntry> m_log;
    std::optional<std::string> m_filterName;
    std::optional<int> m_filterBorn;
    int m_cur = -1; ///< position among the visible rows
    int m_nextCode = 0;
    std::string m_lastOp;
};

TEST_P(CacheModel, OrderFilterAndCursorFollowThroughThousandsOfChanges) {
    OpenWithRandomRows();
    ASSERT_EQ(Mismatch(true), "") << "after opening";
    const int steps = GetParam().steps;
    for (int step = 0; step < steps; ++step) {
        bool everyRow = step % 8 == 0;
        if (step == steps / 3) {
            // Most rows go, in long runs, so whole stretches of the order empty.
            FilterOff();
            while (cds.RecordCount() > 300) {
                DeleteRandomRows(100 + Pick(300));
                ASSERT_EQ(Mismatch(true), "") << "step " << step << ", " << m_lastOp;
            }
            everyRow = true;
        }
        const size_t op = Pick(100);
        if (op < 25) {
            AppendRandomRow(RandomName());
        } else if (op < 50) {
            EditRandomRow();
        } else if (op < 65) {
            DeleteRandomRows(1);
        } else if (op < 67) {
            DeleteRandomRows(20 + Pick(200));
            everyRow = true;
        } else if (op < 70) {
            AppendRun();
            everyRow = true;
        } else if (op < 76) {
            FilterOnName();
            everyRow = true;
        } else if (op < 79) {
            FilterOnBorn();
            everyRow = true;
        } else if (op < 85) {
            FilterOff();
            everyRow = true;
        } else if (op < 89) {
            ChangeIndex();
            everyRow = true;
        } else if (op < 98) {
            ASSERT_NO_FATAL_FAILURE(ApplyRefusingSome()) << "step " << step;
            everyRow = true;
        } else {
            ASSERT_EQ(Walk(), "") << "step " << step;
        }
        ASSERT_EQ(Mismatch(everyRow), "") << "step " << step << ", " << m_lastOp;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CacheModel,
                         ::testing::Values(ModelRun{"ByName", 20240611u, ModelIndex::Name, 6000, 4000},
                                           ModelRun{"ByDate", 7u, ModelIndex::Born, 5000, 3000},
                                           ModelRun{"InProviderOrder", 31337u, ModelIndex::None, 5000, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- memory ---------------------------------------------------------------------------------------

TEST_F(CacheTest, RowsCostLittleMoreThanTheirValues) {
    const int rows = 2000;
    size_t valueBytes = 0;
    for (int i = 0; i < rows; ++i) {
        std::string c = std::to_string(i);
        std::string noteText(370 + i % 20, 'n');
        valueBytes += c.size() + 10 + 4 + noteText.size();
        provider.rows.push_back(R(c.c_str(), T("Pinot noir"), D(i), T(noteText)));
    }
    const size_t before = mallinfo2().uordblks;
    cds.Open();
    const size_t used = mallinfo2().uordblks - before;
    EXPECT_LE(static_cast<double>(used), 1.3 * static_cast<double>(valueBytes))
        << used << " bytes for " << valueBytes << " bytes of values";
}

} // namespace
