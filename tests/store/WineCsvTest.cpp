#include "store/WineCsv.h"

#include "store/WineImport.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// ---- Reading -----------------------------------------------------------------------------------------

struct TReadCase {
    const char* Name;
    std::string Text;
    std::vector<std::vector<std::string>> Records; ///< "<q>" before a field marks it quoted
    std::vector<size_t> StrayQuoteLines = {};
};

// GoogleTest prints the parameter through this operator; without it a failure would show the
// struct as raw bytes.
std::ostream& operator<<(std::ostream& os, const TReadCase& c) {
    return os << c.Name;
}

class CsvReadTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(CsvReadTest, ReadsRecords) {
    const TReadCase& c = GetParam();
    TCsvReader reader(c.Text);
    std::vector<std::vector<std::string>> records;
    std::vector<TCsvField> fields;
    while (reader.Next(fields)) {
        std::vector<std::string> record;
        for (const TCsvField& f : fields)
            record.push_back((f.Quoted ? "<q>" : "") + f.Text);
        records.push_back(record);
    }
    EXPECT_EQ(records, c.Records);
    EXPECT_EQ(reader.StrayQuoteLines(), c.StrayQuoteLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    ::testing::Values(
        TReadCase{"Plain", "a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        TReadCase{"LfAndNoLastBreak", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        TReadCase{"CommaAndQuoteInQuotes", "\"a,b\",\"say \"\"hi\"\"\"\r\n", {{"<q>a,b", "<q>say \"hi\""}}},
        TReadCase{"LineBreaksKeptInQuotes", "\"l1\r\nl2\nl3\",x\r\n", {{"<q>l1\r\nl2\nl3", "x"}}},
        TReadCase{"EmptyAgainstQuotedEmpty", ",\"\",\r\n", {{"", "<q>", ""}}},
        TReadCase{"BlankLinesPassedOver", "a\r\n\r\n\nb\n", {{"a"}, {"b"}}},
        TReadCase{"EightBitBytes", "caf\xE9,\"\xC3\xA9t\xC3\xA9\"\n", {{"caf\xE9", "<q>\xC3\xA9t\xC3\xA9"}}},
        TReadCase{"LoneCrIsData", "a\rb,c\n", {{"a\rb", "c"}}},
        // As a spreadsheet reads it: the quote is a character, each line is noted once.
        TReadCase{
            "QuoteInsideUnquotedKept",
            "a,b\r\nRiesling \"W\xC3\xBCrzgarten\",5\"\"\r\n\"q\"\"\",x\r\n\"two\nlines\",12\" tall\r\n",
            {{"a", "b"},
             {"Riesling \"W\xC3\xBCrzgarten\"", "5\"\""},
             {"<q>q\"", "x"},
             {"<q>two\nlines", "12\" tall"}},
            {2, 5}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TBadCase {
    const char* Name;
    std::string Text;
    // Counted from 1.
    size_t Line;
    const char* Reason;
};

std::ostream& operator<<(std::ostream& os, const TBadCase& c) {
    return os << c.Name;
}

class CsvRefusalTest : public ::testing::TestWithParam<TBadCase> {};

// The line is where the faulty record starts, counting the line breaks inside earlier fields.
TEST_P(CsvRefusalTest, NamesLineAndReason) {
    const TBadCase& c = GetParam();
    TCsvReader reader(c.Text);
    std::vector<TCsvField> fields;
    try {
        // Sound records before the fault are read and dropped; the loop is left by the exception.
        while (reader.Next(fields)) {
        }
        // Reached when the reader comes to the end without throwing.
        FAIL() << "no error";
    } catch (const ECsvError& e) {
        EXPECT_EQ(e.Line(), c.Line);
        EXPECT_EQ(e.Reason(), c.Reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvRefusalTest,
                         ::testing::Values(TBadCase{"UnbalancedQuote", "a\n\"x\ny\",b\n\"never closed,c\nd\n",
                                                    4, "unbalanced quote: a quoted field never closes"},
                                           TBadCase{"TextAfterClosingQuote", "a\n\"x\"y,b\n", 2,
                                                    "text after a closing quote"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever the writer makes, the reader gives back, and an empty text stays apart from no value.
TEST(CsvWriteTest, WrittenFieldsReadBackUnchanged) {
    // Holds what could break a record if written bare: the delimiter, quotes, line breaks, the
    // empty text. The blank and the 8-bit byte must come through unaltered.
    const std::vector<std::string> texts = {"plain", "a,b", "\"quoted\"", "l1\r\nl2", "lf\n",
                                            "",      " ",   "caf\xE9",    "\"",       "tail\r"};
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        line += i ? "," : "";
        AppendCsvField(line, texts[i]);
    }
    line += ",\r\n"; // and a last field with no value
    TCsvReader reader(line);
    std::vector<TCsvField> fields;
    ASSERT_TRUE(reader.Next(fields));
    // Ten texts and the field after the last comma make eleven. An ASSERT, since the loop below
    // indexes that far.
    ASSERT_EQ(fields.size(), texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(fields[i].Text, texts[i]) << i;
        EXPECT_TRUE(!fields[i].Text.empty() || fields[i].Quoted) << "an empty text must be written \"\"";
    }
    EXPECT_FALSE(fields.back().Quoted);
    EXPECT_FALSE(reader.Next(fields));
}

// ---- Texts and dates -----------------------------------------------------------------------------------

TEST(IsoDateTest, ReadsOnlyRealDays) {
    // Day 0 is 1899-12-30, the zero of TDateTime, so earlier days are negative.
    EXPECT_EQ(ParseIsoDate("1899-12-30"), 0);
    EXPECT_EQ(ParseIsoDate("2024-02-29"), 45351);
    // 1900 is no leap year, being divisible by 100 and not by 400. The form is as strict as the
    // calendar: four-digit year, two-digit month and day, hyphens, and nothing after them.
    for (const char* bad :
         {"2023-02-29", "1900-02-29", "2021-13-01", "2021-04-31", "2021-00-10", "0000-01-01", "21-01-01",
          "2021-1-01", "2021/01/01", "2021-01-01 ", "yesterday", ""})
        EXPECT_EQ(ParseIsoDate(bad), std::nullopt) << bad;
    // The outer values are 0001-01-01 and 9999-12-31, the ends of what a four-digit year can hold.
    for (int days : {-693593, -1, 0, 45351, 2958465})
        EXPECT_EQ(ParseIsoDate(FormatIsoDate(days)), days) << FormatIsoDate(days);
    EXPECT_EQ(FormatIsoDate(45351), "2024-02-29");
}

struct TCutCase {
    const char* Name;
    std::string Text;
    // In bytes, not characters.
    size_t Width;
    std::string Expected;
};

std::ostream& operator<<(std::ostream& os, const TCutCase& c) {
    return os << c.Name;
}

class CutTest : public ::testing::TestWithParam<TCutCase> {};

// CutToWidth shortens the text in place and returns whether it did. With width 3, "ab" and a
// two-byte character would be split after the third byte, so the cut steps back to 2. A text that
// is not valid UTF-8 has no such boundaries and is cut at exactly the width.
TEST_P(CutTest, CutsAtCharacterBoundary) {
    const TCutCase& c = GetParam();
    std::string text = c.Text;
    EXPECT_EQ(CutToWidth(text, c.Width), c.Text != c.Expected);
    EXPECT_EQ(text, c.Expected);
}

// "é" is 2 bytes in UTF-8, "€" 3 and "🍷" 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutTest,
    ::testing::Values(TCutCase{"Fits", "abc", 3, "abc"}, TCutCase{"Ascii", "abcd", 3, "abc"},
                      TCutCase{"BeforeTwoByte", "ab\xC3\xA9", 3, "ab"},
                      TCutCase{"AfterTwoByte", "a\xC3\xA9z", 3, "a\xC3\xA9"},
                      TCutCase{"InsideThreeByte", "a\xE2\x82\xAC", 3, "a"},
                      TCutCase{"InsideFourByte", "\xF0\x9F\x8D\xB7x", 3, ""},
                      TCutCase{"Windows1252AtTheByte", "caf\xE9s", 4, "caf\xE9"},
                      TCutCase{"NotUtf8CutAtTheByte", "\xE9\xA9\xA9\xA9", 2, "\xE9\xA9"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EncodingTest, Windows1252BecomesUtf8) {
    // 0x80, 0x92 and 0x9F are the euro sign, the right single quote and Y with diaeresis in
    // Windows-1252, but control codes in Latin-1, so a plain widening of the bytes would fail
    // here.
    EXPECT_EQ(Windows1252ToUtf8("Ros\xE9 \x80 \x92 \x9F ok"),
              "Ros\xC3\xA9 \xE2\x82\xAC \xE2\x80\x99 \xC5\xB8 ok");
    // Windows-1252 assigns no character to the first five bytes; the test asks just that the
    // result is valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(Windows1252ToUtf8(std::string("\x81\x8D\x8F\x90\x9D\xFF"))));
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xB7"));
    // In order: a lead byte with nothing after it, an overlong slash, a surrogate, a sequence cut
    // short, and a lead byte for values above U+10FFFF.
    for (const char* bad : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF5\x80\x80\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

// What spreadsheets write in place of the comma: the first record's most frequent of the three,
// counted outside quotes.
TEST(CsvDelimiterTest, TakenFromTheFirstRecord) {
    // With no delimiter found the answer is the comma, and a tie between semicolon and tab goes to
    // the semicolon. Decimal commas inside quotes do not count, and a quoted line break does not
    // end the first record.
    const std::pair<std::string, char> cases[] = {{"a,b,c\r\n1;2;3;4;5\r\n", ','},
                                                  {"a;b;c\r\n1,2,3,4\r\n", ';'},
                                                  {"a\tb\tc\n", '\t'},
                                                  {"\"x;y;z\",b,c\n", ','},
                                                  {"\"1,5\";\"2,5\"\n", ';'},
                                                  {"single\n", ','},
                                                  {"\"line\nbreak;;;\",a\n", ','},
                                                  {"a;b\tc\n", ';'}};
    for (const auto& [text, delimiter] : cases)
        EXPECT_EQ(DetectCsvDelimiter(text), delimiter) << text;
    TCsvReader reader("\"a;b\";c;;\"d\"\"\"\r\n", ';');
    std::vector<TCsvField> fields;
    ASSERT_TRUE(reader.Next(fields));
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].Text, "a;b");
    EXPECT_EQ(fields[1].Text, "c");
    EXPECT_EQ(fields[2].Text, "");
    EXPECT_EQ(fields[3].Text, "d\"");
}

TEST(ServiceDateTest, FitsAndReadsEachOrder) {
    struct {
        const char* Text;
        bool MonthFirst, DayFirst;
        const char* AsMonthFirst; ///< YYYY-MM-DD, or "" for no date
        const char* AsDayFirst;
    } const cases[] = {
        {"3/15/2023", true, false, "2023-03-15", ""},
        {"15/03/2023", false, true, "", "2023-03-15"},
        {"3/4/2023 18:30", true, true, "2023-03-04", "2023-04-03"},
        // Dots are written day first: a dotted date reads so whatever order the rest of a file has.
        {"31.12.2019", false, true, "2019-12-31", "2019-12-31"},
        {"3.4.2020", false, true, "2020-04-03", "2020-04-03"},
        {"12-31-2019", true, false, "2019-12-31", ""},
        {"2023-03-15T20:00:00", true, true, "2023-03-15", "2023-03-15"},
        {"29/2/2023", false, false, "", ""},
        {"29/2/2024", false, true, "", "2024-02-29"},
        {"13/45/2020", false, false, "", ""},
        {"3/4/23", false, false, "", ""},
        {"3/4.2023", false, false, "", ""},
        {"NV", false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TDateFit fit = FitServiceDate(c.Text);
        EXPECT_EQ(fit.MonthFirst, c.MonthFirst);
        EXPECT_EQ(fit.DayFirst, c.DayFirst);
        const auto iso = [](std::optional<int> days) { return days ? FormatIsoDate(*days) : std::string(); };
        EXPECT_EQ(iso(ParseServiceDate(c.Text, TDateOrder::doMonthFirst)), c.AsMonthFirst);
        EXPECT_EQ(iso(ParseServiceDate(c.Text, TDateOrder::doDayFirst)), c.AsDayFirst);
    }
}

TEST(EncodingTest, ByteOrderMarkDecides) {
    struct {
        std::string Bytes;
        TFileEncoding Encoding;
        std::string Text;
        bool OddLastByte = false;
    } const cases[] = {
        {"caf\xC3\xA9", TFileEncoding::feUtf8, "caf\xC3\xA9"},
        {"caf\xE9", TFileEncoding::feUtf8, "caf\xE9"}, // not UTF-8: left for the caller
        {"\xEF\xBB\xBF"
         "a,b",
         TFileEncoding::feUtf8Bom, "a,b"},
        {std::string("\xFF\xFE"
                     "a\0\xE9\0\xAC\x20",
                     8),
         TFileEncoding::feUtf16Le, "a\xC3\xA9\xE2\x82\xAC"},
        {std::string("\xFE\xFF\0a\xD8\x3C\xDF\x77", 8), TFileEncoding::feUtf16Be, "a\xF0\x9F\x8D\xB7"},
        {std::string("\xFF\xFE\x3C\xD8x\0z", 7), TFileEncoding::feUtf16Le, "\xEF\xBF\xBDx", true},
        {std::string("\xFE\xFF\0a\0\n\0", 7), TFileEncoding::feUtf16Be, "a\n", true},
    };
    for (const auto& c : cases) {
        std::string bytes = c.Bytes;
        bool odd = !c.OddLastByte;
        EXPECT_EQ(DecodeByteOrderMark(bytes, &odd), c.Encoding) << c.Text;
        EXPECT_EQ(bytes, c.Text);
        EXPECT_EQ(odd, c.OddLastByte) << c.Text;
    }
}

TEST(NameGuidTest, SameNameSameIdOfTheJournalsForm) {
    // The same braces and upper-case digits as a random key, but with version 5, the UUID kind
    // derived from a name by hashing.
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    const std::string a = NameGuid("CellarTracker\x1F"
                                   "101");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_EQ(NameGuid("CellarTracker\x1F"
                       "101"),
              a);
    EXPECT_NE(NameGuid("CellarTracker\x1F"
                       "102"),
              a);
    // A name of one zero byte is not the empty name: the length counts, not the first terminator.
    EXPECT_NE(NameGuid(""), NameGuid(std::string(1, '\0')));
}

// The IDs of imported rows are kept over repeated imports, so a name must give the GUID that earlier
// builds gave it: a change of the hash, the namespace or the version bits would import every
// service's file a second time.
TEST(NameGuidTest, KeepsTheIdsEarlierImportsGave) {
    const struct {
        std::string Name;
        const char* Guid;
    } cases[] = {
        {"", "{47632C94-DAA8-5020-B63E-B277E7CD2A3A}"},
        {"CellarTracker\x1F"
         "101",
         "{29A873B1-42B4-5154-9295-F788310A9A0E}"},
        {"Vivino\x1FRidge\x1FGeyserville\x1E"
         "0",
         "{C270DAA0-B3B8-5640-B0D2-3A9121A2D610}"},
        {"\xC3\xA9t\xC3\xA9", "{542E77A0-14D7-5D53-9B69-2E808A82437A}"},
        {std::string(1, '\0'), "{8CFC883E-F520-5705-91AD-A94C83F471CB}"},
        {std::string(55, 'y'), "{C8648244-7143-589B-AEA3-0E5F99697A3C}"},
        {std::string(1000, 'x'), "{D5E3F02A-C08E-5DC1-AD50-74FA53A294B0}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameGuid(c.Name), c.Guid) << c.Name.size() << " bytes";
}

} // namespace
