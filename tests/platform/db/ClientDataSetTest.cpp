// The client dataset on its own: binding, errors, cursor, writing values, deleting, what bound
// controls hear, and what rows cost.

#include "CacheFixture.h"

#include <malloc.h>
#include <optional>

namespace {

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
    ::testing::Values(
        WriteCase{"CutAtSize", "NAME", "Sauvignon Blanc", "Sauvignon ", "Sauvignon"},
        WriteCase{"CutBeforeASplitCharacter", "NAME", "abcdefghi\xC3\xA9", "abcdefghi ", "abcdefghi"},
        // Windows-1252 quotes look like UTF-8 continuation bytes but are characters.
        WriteCase{"EightBitCutAtSize", "NAME", "abcdefghi\x92\x92", "abcdefghi\x92", "abcdefghi\x92"},
        WriteCase{"WholeCharactersUpToSize", "CODE", "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC ",
                  "\xE2\x82\xAC"},
        WriteCase{"TrailingBlanksDropped", "NAME", "Red  ", "Red       ", "Red"},
        WriteCase{"EmptyTextIsNull", "NAME", "", "", std::nullopt},
        WriteCase{"BlankTextIsNull", "CODE", "    ", "", std::nullopt},
        WriteCase{"MemoKeepsItsWholeText", "NOTE", std::string(300, 'n') + "  ", std::string(300, 'n') + "  ",
                  std::string(300, 'n') + "  "},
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

// A row kept whole before it goes reads back as its fields read while it was there, NULL apart
// from an empty text, and while editing as the edit buffer.
TEST_F(CacheTest, ARowImageReadsBackAsItsFieldsDid) {
    Open({R("1", T("Merlot"), D(kAug19th2008), T("kept note")), R("2", T(""), N(), N()),
          R("3", T("Syrah"), D(kAug19th2008), T("old"))});
    Go("3");
    cds.Edit();
    note->SetAsString("being written");
    const std::string editing = cds.CurrentRowImage();
    EXPECT_EQ(cds.ImageText(editing, note), "being written");
    EXPECT_EQ(cds.ImageText(editing, name), name->AsString());
    EXPECT_EQ(cds.ImageDate(editing, born), kAug19th2008);
    cds.Cancel();
    for (const char* row : {"1", "2"}) {
        Go(row);
        const std::string image = cds.CurrentRowImage();
        for (const TField* f : std::initializer_list<const TField*>{name, code, note}) {
            EXPECT_EQ(cds.ImageText(image, f), f->AsString()) << row << " " << f->FieldName;
        }
        EXPECT_EQ(cds.ImageDate(image, born), born->AsDateTime()) << row;
        cds.Delete();
        EXPECT_EQ(cds.ImageText(image, code), std::string(row) + "   ") << "after the delete";
    }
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
