// The client dataset on its own: a provider in the test serves rows and answers applies, so
// binding, order, filter, cursor, editing, the change log and notifications are checked without a
// database.

#include "platform/db/ClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <ostream>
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
