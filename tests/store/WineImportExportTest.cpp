// Import and export over real journal files (embedded engine, a folder of the test's own).

#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineCsv.h"
#include "store/WineExport.h"
#include "store/WineImport.h"
#include "store/WinesSchema.h"
#include "tools/WineFiller.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using TRow = std::vector<std::optional<std::string>>; ///< per column; dates as YYYY-MM-DD

FbClient& Client() {
    return FbClient::Load("libfbclient.so.2");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

size_t ColumnIndex(const std::string& name) {
    for (size_t i = 0; i < WinesColumns().size(); ++i)
        if (WinesColumns()[i].Name == name)
            return i;
    throw std::runtime_error("no column " + name);
}

// The place of a column of WINES among a statement's parameters of every column.
int Param(const std::string& name) {
    return static_cast<int>(ColumnIndex(name));
}

// A cellar column's parameter in the cellar's upsert: the ID first, then the cellar's columns.
int CellarParam(const std::string& name) {
    for (size_t i = 0; i < CellarColumns().size(); ++i)
        if (CellarColumns()[i].Name == name)
            return static_cast<int>(i + 1);
    throw std::runtime_error("no cellar column " + name);
}

std::string JournalHeader() {
    std::string header;
    for (const TColumnInfo& c : WinesColumns())
        header += (header.empty() ? "" : ",") + c.Name;
    return header;
}

/// The header of the journal's own export: the columns of WINES, then the cellar's.
std::string ExportHeader() {
    std::string header;
    for (const TColumnInfo& c : JournalColumns())
        header += (header.empty() ? "" : ",") + c.Name;
    return header;
}

/// A journal CSV record: the raw CSV text of the named fields, every other field empty (NULL).
std::string JournalRecord(const std::map<std::string, std::string>& fields) {
    std::string record;
    for (size_t i = 0; i < WinesColumns().size(); ++i) {
        record += i ? "," : "";
        auto it = fields.find(WinesColumns()[i].Name);
        if (it != fields.end())
            record += it->second;
    }
    return record;
}

/// A record of the journal's own export: as JournalRecord over WINES' columns, then the cellar's.
std::string ExportRecord(const std::map<std::string, std::string>& fields) {
    std::string record;
    for (size_t i = 0; i < JournalColumns().size(); ++i) {
        record += i ? "," : "";
        auto it = fields.find(JournalColumns()[i].Name);
        if (it != fields.end())
            record += it->second;
    }
    return record;
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kj_io_test_" + std::to_string(std::random_device()()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        m_journals.clear();
        fs::remove_all(m_dir);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    FbAttachment& NewJournal(const std::string& name, uint64_t wines = 0, uint64_t seed = 1) {
        auto att = CreateWineJournal(Client(), Path(name));
        if (wines)
            FillWines(*att, wines, seed);
        m_journals.push_back(std::move(att));
        return *m_journals.back();
    }

    static TImportSummary Import(FbAttachment& att, const std::string& file,
                                 const TImportProgress& progress = {}) {
        FbTransaction tra(att);
        TImportSummary summary = ImportWines(att, tra, file, progress);
        tra.Commit();
        return summary;
    }

    std::string Export(FbAttachment& att, TExportFormat format = TExportFormat::efCsv,
                       const std::vector<std::string>& ownLabels = {}) {
        const std::string file = Path(format == TExportFormat::efCsv ? "export.csv" : "export.html");
        FbTransaction tra(att);
        ExportWines(att, tra, format, file, {false, ownLabels});
        tra.Commit();
        return ReadFile(file);
    }

    /// Every row, ordered by ID.
    static std::vector<TRow> Rows(FbAttachment& att) {
        std::string sql = "SELECT ";
        for (const TColumnInfo& c : WinesColumns())
            sql += (sql.size() > 7 ? ", " : "") + QuoteIdentifier(c.Name);
        sql += " FROM WINES ORDER BY ID";
        FbTransaction tra(att);
        FbStatement select(att, tra, sql);
        auto cursor = select.Open(tra);
        std::vector<TRow> rows;
        while (cursor->Fetch()) {
            TRow row;
            for (size_t i = 0; i < WinesColumns().size(); ++i) {
                const TColumnValue& v = cursor->Values()[i];
                if (v.IsNull)
                    row.emplace_back();
                else if (WinesColumns()[i].Kind == TColumnKind::ckDate)
                    row.emplace_back(FormatIsoDate(v.Days));
                else
                    row.emplace_back(std::string(v.Text));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    static std::optional<TRow> RowWithId(FbAttachment& att, const std::string& id) {
        for (TRow& row : Rows(att))
            if (row[0] == id)
                return row;
        return std::nullopt;
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<FbAttachment>> m_journals;
};

// ---- The journal's own CSV -----------------------------------------------------------------------------

const char* const kId = "{0A1B2C3D-0000-4000-8000-00000000C0DE}";

struct TImportCase {
    const char* Name;
    std::string Body;                                           ///< records after the header
    std::map<std::string, std::optional<std::string>> Expected; ///< of the wine kId; empty: an error
    uint64_t CutTexts = 0;
    size_t ErrorLine = 0;
    const char* ErrorReason = "";
};

std::ostream& operator<<(std::ostream& os, const TImportCase& c) {
    return os << c.Name;
}

std::string Record(std::map<std::string, std::string> fields) {
    fields.emplace("ID", kId);
    return JournalRecord(fields);
}

const std::string k300(300, 'x');
const std::string kSplit = std::string(199, 'a') + "\xC3\xA9"; // é would end at byte 201 of 200

const TImportCase kImportCases[] = {
    {"QuotesAndCommas",
     Record({{"WINE", "\"Ch. \"\"Le Pin\"\", Pomerol\""}, {"PRICE", "\"1,200\""}}) + "\r\n",
     {{"WINE", "Ch. \"Le Pin\", Pomerol"}, {"PRICE", "1,200"}}},
    {"LfRecords", Record({{"WINE", "Lf"}}) + "\n" + JournalRecord({{"ID", "{X}"}}) + "\n", {{"WINE", "Lf"}}},
    {"LineBreaksInNotes",
     Record({{"NOTES", "\"l1\r\nl2\n\nl3\""}, {"CUSTOMMEMO", "\"\r\n\""}}) + "\r\n",
     {{"NOTES", "l1\r\nl2\n\nl3"}, {"CUSTOMMEMO", "\r\n"}}},
    {"EmptyTextAgainstNull",
     Record({{"VINEYARD", "\"\""}, {"NOTES", "\"\""}, {"PURCHASED", "2021-06-01"}}) + "\r\n",
     {{"VINEYARD", ""},
      {"REGION", std::nullopt},
      {"NOTES", ""},
      {"CUSTOMMEMO", std::nullopt},
      {"PURCHASED", "2021-06-01"},
      {"TASTEDATE", std::nullopt}}},
    {"EightBitBytesUntouched",
     Record({{"WINE", "Ros\xE9"}, {"NOTES", "\xC3\xA9t\xC3\xA9 \x80"}}) + "\r\n",
     {{"WINE", "Ros\xE9"}, {"NOTES", "\xC3\xA9t\xC3\xA9 \x80"}}},
    {"LongTextsCut",
     Record({{"WINE", k300}, {"IMAGE", kSplit}, {"NOTES", k300}}) + "\r\n",
     {{"WINE", std::string(200, 'x')}, {"IMAGE", std::string(199, 'a')}, {"NOTES", k300}},
     2},
    {"BadDate",
     Record({{"WINE", "Good"}}) + "\r\n" + JournalRecord({{"ID", "{B}"}, {"TASTEDATE", "2021-02-30"}}),
     {},
     0,
     3,
     "TASTEDATE: \"2021-02-30\" is no date (YYYY-MM-DD)"},
    {"UnbalancedQuote",
     Record({{"NOTES", "\"two\r\nlines\""}}) + "\r\n" + JournalRecord({{"WINE", "\"open"}}),
     {},
     0,
     4,
     "unbalanced quote: a quoted field never closes"},
    {"IdLongerThanItsColumn",
     JournalRecord({{"ID", "{0A1B2C3D-0000-4000-8000-00000000C0DE}-2"}}) + "\r\n",
     {},
     0,
     2,
     "ID: \"{0A1B2C3D-0000-4000-8000-00000000C0DE}-2\" is longer than 38 bytes"},
    {"WrongColumnCount",
     Record({}) + "\r\n" + Record({}) + ",extra\r\n",
     {},
     0,
     3,
     "wrong column count: 26 fields where the header has 25"},
};

class JournalImportTest : public JournalTest, public ::testing::WithParamInterface<TImportCase> {};

// Into a journal that already holds wines: a good file adds its rows as written; a bad one stops at
// its line and leaves the journal exactly as it was.
TEST_P(JournalImportTest, ImportsOrStopsAtTheLine) {
    const TImportCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb", 30, 7);
    const std::string before = Export(att);
    const std::string file = Path("in.csv");
    WriteFile(file, JournalHeader() + "\r\n" + c.Body);

    if (c.Expected.empty()) {
        try {
            Import(att, file);
            FAIL() << "imported";
        } catch (const EImportError& e) {
            EXPECT_EQ(e.Line(), c.ErrorLine);
            EXPECT_EQ(e.Message(), file + ":" + std::to_string(c.ErrorLine) + ": " + c.ErrorReason);
            EXPECT_EQ(e.Reason(), c.ErrorReason) << "the plain reason, without the place";
        }
        EXPECT_EQ(Export(att), before);
        return;
    }
    const TImportSummary summary = Import(att, file);
    EXPECT_EQ(summary.Format, "journal");
    EXPECT_EQ(summary.CutTexts, c.CutTexts);
    EXPECT_EQ(summary.Skipped, 0u);
    const std::optional<TRow> row = RowWithId(att, kId);
    ASSERT_TRUE(row);
    for (const auto& [column, value] : c.Expected)
        EXPECT_EQ((*row)[ColumnIndex(column)], value) << column;
    EXPECT_EQ(Rows(att).size(), 30 + summary.Imported);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalImportTest, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JournalTest, UnknownHeaderIsRefusedAtLineOne) {
    FbAttachment& att = NewJournal("j.fdb", 3);
    const std::string file = Path("in.csv");
    for (const std::string& header :
         {std::string("Name,Colour,Price"), JournalHeader().substr(3) /* ID missing */}) {
        WriteFile(file, header + "\r\nx,y,z\r\n");
        EXPECT_THROW(
            try { Import(att, file); } catch (const EImportError& e) {
                EXPECT_EQ(e.Line(), 1u);
                throw;
            },
            EImportError)
            << header;
    }
    WriteFile(file, "");
    EXPECT_THROW(Import(att, file), EImportError);
    EXPECT_EQ(Rows(att).size(), 3u);
}

// The whole way: every column of every generated wine comes back as it was, IDs included, and the
// new journal exports to the same bytes.
TEST_F(JournalTest, ThousandWinesRoundTripEveryColumn) {
    FbAttachment& source = NewJournal("source.fdb", 1000, 42);
    const std::string exported = Export(source);
    const std::string file = Path("wines.csv");
    WriteFile(file, exported);
    FbAttachment& copy = NewJournal("copy.fdb");

    const TImportSummary summary = Import(copy, file);
    EXPECT_EQ(summary.Imported, 1000u);
    EXPECT_EQ(summary.CutTexts, 0u);

    const std::vector<TRow> expected = Rows(source), actual = Rows(copy);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < WinesColumns().size(); ++c)
            ASSERT_EQ(actual[r][c], expected[r][c]) << "row " << r << ", " << WinesColumns()[c].Name;
    EXPECT_EQ(Export(copy), exported);
}

// The exact shape of the file, for spreadsheets and other programs.
// IDs are told apart as the journal's CHAR(38) column holds them: the blanks at their end do not
// count, so a file imported again adds nothing.
TEST_F(JournalTest, IdsCompareAsTheJournalStoresThem) {
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("blanks.csv");
    WriteFile(file, JournalHeader() + "\r\n" + JournalRecord({{"ID", "abc "}, {"WINE", "One"}}) + "\r\n" +
                        JournalRecord({{"ID", "\"abc  \""}, {"WINE", "Same"}}) + "\r\n");
    const uint64_t imported[] = {1, 0, 0};
    for (const uint64_t expected : imported) {
        const TImportSummary summary = Import(att, file);
        EXPECT_EQ(summary.Imported, expected);
        EXPECT_EQ(summary.Skipped, 2 - expected);
    }
    ASSERT_EQ(Rows(att).size(), 1u);
    EXPECT_EQ(Rows(att)[0][0], "abc");
    EXPECT_EQ(Rows(att)[0][1], "One");
}

// With the spreadsheet option, a text a spreadsheet would run as a formula starts with ' (OWASP's
// rule for CSV injection); without it, the bytes go out as they are.
TEST_F(JournalTest, ExportForSpreadsheetsDisarmsFormulas) {
    FbAttachment& att = NewJournal("j.fdb");
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\rCR", "\"'\rCR\""},
        {"Plain = text", "Plain = text"},
        {"", "\"\""},
    };
    {
        FbTransaction tra(att);
        FbStatement insert(att, tra, InsertWineSql());
        for (size_t i = 0; i < texts.size(); ++i) {
            for (int p = 0; p < insert.ParamCount(); ++p)
                insert.SetNull(p);
            insert.SetText(0, "{" + std::to_string(i) + "}");
            insert.SetBlob(static_cast<int>(ColumnIndex("NOTES")), tra, texts[i].first);
            insert.Execute(tra);
        }
        tra.Commit();
    }
    const std::string plain = Export(att);
    {
        FbTransaction tra(att);
        ExportWines(att, tra, TExportFormat::efCsv, Path("sheet.csv"), {true, {}});
        tra.Commit();
    }
    const std::string sheet = ReadFile(Path("sheet.csv"));
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::map<std::string, std::string> id = {{"ID", "{" + std::to_string(i) + "}"}};
        std::map<std::string, std::string> disarmed = id;
        disarmed["NOTES"] = texts[i].second;
        // The cellar's columns, empty, follow.
        EXPECT_NE(sheet.find(ExportRecord(disarmed) + "\r\n"), std::string::npos) << i;
    }
    // The default export keeps the texts as they are and reads back byte for byte.
    EXPECT_NE(plain.find(",\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos);
    FbAttachment& copy = NewJournal("copy.fdb");
    WriteFile(Path("plain.csv"), plain);
    Import(copy, Path("plain.csv"));
    EXPECT_EQ(Export(copy), plain);
}

// A spreadsheet's header row holds the titles a person knows from the list, the own fields under the
// user's names (a name a spreadsheet would run is disarmed too); the plain export keeps the column
// names that the import reads.
TEST_F(JournalTest, ExportForSpreadsheetsTitlesItsColumnsAsTheListDoes) {
    FbAttachment& att = NewJournal("j.fdb", 3);
    {
        FbTransaction tra(att);
        ExportWines(att, tra, TExportFormat::efCsv, Path("sheet.csv"), {true, {"Shelf, left", "", "=Score"}});
        tra.Commit();
    }
    const std::string sheet = ReadFile(Path("sheet.csv"));
    TCsvReader reader(sheet);
    std::vector<TCsvField> header;
    ASSERT_TRUE(reader.Next(header));
    ASSERT_EQ(header.size(), JournalColumns().size());
    const std::pair<const char*, const char*> titles[] = {
        {"ID", "ID"},
        {"WINE", "Wine"},
        {"COLOUR", "Type"},
        {"TASTEDATE", "Tasted"},
        {"IMAGE", "Picture"},
        {"CUSTOM1", "Shelf, left"},
        {"CUSTOM2", "Custom 2"},
        {"CUSTOM3", "'=Score"},
        {"CUSTOMMEMO", "Memo"},
        {"SIZE_ML", "Size (ml)"},
        {"DRINK_FROM", "Drink from"},
        {"DRINK_TO", "Drink to"},
    };
    for (const auto& [column, title] : titles)
        EXPECT_EQ(header[WineFieldIndex(column)].Text, title) << column;
    for (size_t i = 1; i < header.size(); ++i)
        EXPECT_NE(header[i].Text, JournalColumns()[i].Name) << "the column name, not a title";
    size_t rows = 0;
    for (std::vector<TCsvField> fields; reader.Next(fields); ++rows)
        EXPECT_EQ(fields.size(), header.size());
    EXPECT_EQ(rows, 3u);
    const std::string plain = Export(att);
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")), ExportHeader());
}

TEST_F(JournalTest, ExportWritesRfc4180WithNullApartFromEmpty) {
    FbAttachment& att = NewJournal("j.fdb");
    {
        FbTransaction tra(att);
        FbStatement insert(att, tra, InsertWineSql());
        for (int i = 0; i < insert.ParamCount(); ++i)
            insert.SetNull(i);
        insert.SetText(0, "{A}");
        insert.SetText(Param("WINE"), "Say \"hi\", then");
        insert.SetText(Param("VINEYARD"), "");
        insert.SetDate(Param("PURCHASED"), 45351);
        insert.SetBlob(Param("NOTES"), tra, "l1\r\nl2");
        insert.SetBlob(Param("CUSTOMMEMO"), tra, "");
        insert.Execute(tra);
        tra.Commit();
    }
    EXPECT_EQ(Export(att), ExportHeader() + "\r\n" +
                               ExportRecord({{"ID", "{A}"},
                                             {"WINE", "\"Say \"\"hi\"\", then\""},
                                             {"VINEYARD", "\"\""},
                                             {"PURCHASED", "2024-02-29"},
                                             {"NOTES", "\"l1\r\nl2\""},
                                             {"CUSTOMMEMO", "\"\""}}) +
                               "\r\n");
}

TEST_F(JournalTest, HtmlListIsSortedEscapedAndSelfContained) {
    FbAttachment& att = NewJournal("j.fdb");
    {
        FbTransaction tra(att);
        FbStatement insert(att, tra, InsertWineSql());
        for (const char* name : {"b<script>", "Ros\xE9 & Co", "a"}) {
            for (int i = 0; i < insert.ParamCount(); ++i)
                insert.SetNull(i);
            insert.SetText(Param("WINE"), name);
            insert.SetBlob(Param("NOTES"), tra, "one\r\ntwo");
            insert.Execute(tra);
        }
        tra.Commit();
    }
    const std::string html = Export(att, TExportFormat::efHtml);
    const size_t rose = html.find("Ros\xC3\xA9 &amp; Co"), a = html.find(">a<"),
                 b = html.find("b&lt;script&gt;");
    ASSERT_NE(rose, std::string::npos) << html;
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(rose, a);
    EXPECT_LT(a, b);
    EXPECT_NE(html.find("one<br>two"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    for (const char* outside : {"src=", "href=", "<link", "@import", "url("})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_TRUE(IsValidUtf8(html));
}

// A wine with a tasting sheet shows it under its row, in the editor's order and under the user's
// names of the own fields; a wine without one has no sheet.
TEST_F(JournalTest, HtmlListShowsTheTastingSheetUnderAWine) {
    FbAttachment& att = NewJournal("j.fdb");
    {
        FbTransaction tra(att);
        FbStatement insert(att, tra, InsertWineSql());
        for (const char* name : {"Barolo", "Plain"}) {
            for (int i = 0; i < insert.ParamCount(); ++i)
                insert.SetNull(i);
            insert.SetText(static_cast<int>(WineFieldIndex("Wine")), name);
            if (std::string(name) == "Barolo") {
                insert.SetText(static_cast<int>(WineFieldIndex("Nose")), "Tar & roses");
                insert.SetText(static_cast<int>(WineFieldIndex("Country")), "Italy");
                insert.SetText(static_cast<int>(WineFieldIndex("Custom1")), "B4");
            }
            insert.Execute(tra);
        }
        tra.Commit();
    }
    const std::string html = Export(att, TExportFormat::efHtml, {"Cellar slot"});
    const size_t country = html.find("<b>Country:</b> Italy"),
                 nose = html.find("<b>Nose:</b> Tar &amp; roses"), slot = html.find("<b>Cellar slot:</b> B4"),
                 plain = html.find(">Plain<");
    ASSERT_NE(country, std::string::npos) << html;
    ASSERT_NE(nose, std::string::npos);
    ASSERT_NE(slot, std::string::npos);
    EXPECT_LT(country, nose);
    EXPECT_LT(nose, slot);
    EXPECT_LT(slot, plain);
    EXPECT_EQ(html.find("class=\"sheet\"", plain), std::string::npos) << "Plain has no sheet";
    EXPECT_NE(DescribeCsvColumns({"Cellar slot"}).find("CUSTOM1\tCellar slot\ttext of up to 50 bytes\r\n"),
              std::string::npos);
}

// ---- The other services' exports ------------------------------------------------------------------------

// Written from the services' documented headers; the two Krug rows are two bottles of one wine.
const std::string kCellarTracker =
    "iWine,Type,Color,Category,Size,Currency,Price,Vintage,Wine,Locale,Producer,Varietal,Designation,"
    "Vineyard,Country,Region,SubRegion,Appellation,Quantity,PurchaseDate,StoreName,MY,CT,Note\r\n"
    "101,White - Sparkling,White,Sparkling,750ml,EUR,42.50,2015,Krug Champagne Grande Cuv\xC3\xA9"
    "e,"
    "\"France, Champagne\",Krug,Champagne Blend,Grande Cuv\xC3\xA9"
    "e,Unknown,France,Champagne,Reims,"
    "Champagne,1,3/15/2023,Caviste,93.5,94.2,\"Toast, brioche; \"\"long\"\" finish\"\r\n"
    "101,White - Sparkling,White,Sparkling,750ml,EUR,42.50,2015,Krug Champagne Grande Cuv\xC3\xA9"
    "e,"
    "\"France, Champagne\",Krug,Champagne Blend,Grande Cuv\xC3\xA9"
    "e,Unknown,France,Champagne,Reims,"
    "Champagne,1,3/15/2023,Caviste,93.5,94.2,\"Toast, brioche; \"\"long\"\" finish\"\r\n"
    "202,Ros\xC3\xA9,Ros\xC3\xA9,Dry,750ml,EUR,12,2022,Domaine Tempier Bandol Ros\xC3\xA9,"
    "\"France, Provence\",Domaine Tempier,Mourv\xC3\xA8"
    "dre Blend,,Unknown,France,Provence,,Bandol,3,"
    ",,,88,\r\n";

const std::string kVivino =
    "Winery,Wine name,Vintage,Region,Country,Regional wine style,Average rating,Scan date,"
    "Scan/Review Location,Your rating,Your review,Personal Note,Wine type,Drinking Window,Link to wine,"
    "Label image\n"
    "Chartogne-Taillet,Sainte Anne,2021,Champagne,France,Champagne,4.2,2026-03-01 20:00:00,Paris,4.5,"
    "Precise et salin,Bought two,Sparkling,,https://www.vivino.com/w/1,\n"
    "Ridge,Geyserville,2019,Sonoma County,United States,,4.3,,,3,,,Red,,https://www.vivino.com/w/2,\n";

struct TServiceCase {
    const char* Name;
    std::string File;
    const char* Format;
    uint64_t Wines;
    bool FromWindows1252;
    std::map<std::string, std::optional<std::string>> FirstWine; ///< by WINE order
    std::vector<std::string> InNotes, InMemo;
};

std::ostream& operator<<(std::ostream& os, const TServiceCase& c) {
    return os << c.Name;
}

std::string Utf8ToWindows1252(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3) // the sample's accented letters are all U+00C0-U+00FF
            out += static_cast<char>(static_cast<unsigned char>(text[++i]) + 0x40);
        else
            out += text[i];
    }
    return out;
}

// Rows without a Region: the appellation (CellarTracker) or the regional style (Vivino) stands in.
const std::string kCellarTrackerNoRegion =
    "iWine,Type,Wine,Vintage,Producer,Country,Region,SubRegion,Appellation\r\n"
    "303,Red,Cuvee X,2020,Maison Y,France,,Reims,Champagne\r\n";
const std::string kVivinoNoRegion = "Winery,Wine name,Vintage,Region,Country,Regional wine style\n"
                                    "Maison Y,Cuvee Z,2020,,France,Champagne\n";

const TServiceCase kServiceCases[] = {
    // Spreadsheets of a decimal-comma locale write the scores with a comma and separate fields with
    // semicolons; half a star is one point of the rating.
    {"VivinoDecimalCommaStars",
     "Winery;Wine name;Vintage;Your rating\r\nRidge;Monte Bello;2018;3,5\r\n",
     "Vivino",
     1,
     false,
     {{"WINE", "Monte Bello"}, {"RATING", "7"}},
     {"Original rating (Your rating): 3,5 of 5 stars"},
     {}},
    {"CellarTrackerDecimalCommaScore",
     "iWine;Wine;Vintage;MY\r\n7;Barolo;2016;87,5\r\n",
     "CellarTracker",
     1,
     false,
     {{"WINE", "Barolo"}, {"RATING", "9"}},
     {"Original rating (MY): 87,5 of 100 points"},
     {}},
    {"CellarTrackerAppellationForRegion",
     kCellarTrackerNoRegion,
     "CellarTracker",
     1,
     false,
     {{"REGION", "Champagne"}, {"COUNTRY", "France"}},
     {},
     {"SubRegion: Reims"}},
    {"VivinoStyleForRegion",
     kVivinoNoRegion,
     "Vivino",
     1,
     false,
     {{"REGION", "Champagne"}, {"COUNTRY", "France"}},
     {},
     {}},
    {"CellarTracker",
     kCellarTracker,
     "CellarTracker",
     3,
     false,
     {{"WINE", "Domaine Tempier Bandol Ros\xC3\xA9"},
      {"VINEYARD", "Domaine Tempier"},
      {"COLOUR", "Rose"},
      {"GRAPE", "Mourv\xC3\xA8"
                "dre Blend"},
      {"REGION", "Provence"},
      {"COUNTRY", "France"},
      {"PRICE", "12"},
      {"VINTAGE", "2022"},
      {"RATING", std::nullopt},
      {"PURCHASED", std::nullopt},
      {"NOTES", std::nullopt}},
     {},
     {"iWine: 202", "Appellation: Bandol", "CT: 88", "Locale: France, Provence"}},
    {"CellarTrackerWindows1252",
     Utf8ToWindows1252(kCellarTracker),
     "CellarTracker",
     3,
     true,
     {{"WINE", "Domaine Tempier Bandol Ros\xC3\xA9"},
      {"GRAPE", "Mourv\xC3\xA8"
                "dre Blend"}},
     {},
     {"Appellation: Bandol"}},
    {"Vivino",
     kVivino,
     "Vivino",
     2,
     false,
     {{"WINE", "Geyserville"},
      {"VINEYARD", "Ridge"},
      {"COLOUR", "Red"},
      {"RATING", "6"},
      {"REGION", "Sonoma County"},
      {"COUNTRY", "United States"},
      {"TASTEDATE", std::nullopt}},
     {"Original rating (Your rating): 3 of 5 stars"},
     {"Average rating: 4.3", "Link to wine: https://www.vivino.com/w/2"}},
};

class ServiceImportTest : public JournalTest, public ::testing::WithParamInterface<TServiceCase> {};

TEST_P(ServiceImportTest, MapsWhatFitsAndKeepsTheRest) {
    const TServiceCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("service.csv");
    WriteFile(file, c.File);
    const TImportSummary summary = Import(att, file);
    EXPECT_EQ(summary.Format, c.Format);
    EXPECT_EQ(summary.FromWindows1252, c.FromWindows1252);
    EXPECT_EQ(summary.Imported, c.Wines);

    std::vector<TRow> rows = Rows(att);
    ASSERT_EQ(rows.size(), c.Wines);
    std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a[1] < b[1]; });
    for (const TRow& row : rows) {
        EXPECT_EQ(row[0]->size(), 38u);
        EXPECT_EQ(row[0]->front(), '{');
    }
    const TRow& first = rows.front();
    for (const auto& [column, value] : c.FirstWine)
        EXPECT_EQ(first[ColumnIndex(column)], value) << column;
    for (const std::string& text : c.InNotes)
        EXPECT_NE(first[ColumnIndex("NOTES")].value_or("").find(text), std::string::npos) << text;
    for (const std::string& text : c.InMemo)
        EXPECT_NE(first[ColumnIndex("CUSTOMMEMO")].value_or("").find(text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceImportTest, ::testing::ValuesIn(kServiceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The rich rows: a 100-point score and 5 stars become the 0-10 rating, the originals and the user's
// notes stay in NOTES, dates of both services' forms are read.
TEST_F(JournalTest, ScoresNotesAndDatesOfTheServices) {
    FbAttachment& att = NewJournal("j.fdb");
    WriteFile(Path("ct.csv"), kCellarTracker);
    WriteFile(Path("vivino.csv"), kVivino);
    Import(att, Path("ct.csv"));
    Import(att, Path("vivino.csv"));
    std::map<std::string, TRow> byName;
    for (TRow& row : Rows(att))
        byName[*row[1]] = row;
    const TRow& krug = byName.at("Krug Champagne Grande Cuv\xC3\xA9"
                                 "e");
    EXPECT_EQ(krug[ColumnIndex("RATING")], "9");
    EXPECT_EQ(krug[ColumnIndex("COLOUR")], "Sparkling");
    EXPECT_EQ(krug[ColumnIndex("VINEYARD")], "Krug");
    EXPECT_EQ(krug[ColumnIndex("SUPPLIER")], "Caviste");
    EXPECT_EQ(krug[ColumnIndex("PURCHASED")], "2023-03-15");
    EXPECT_EQ(krug[ColumnIndex("NOTES")],
              "Toast, brioche; \"long\" finish\r\n\r\nOriginal rating (MY): 93.5 of 100 points");
    const TRow& anne = byName.at("Sainte Anne");
    EXPECT_EQ(anne[ColumnIndex("RATING")], "9");
    EXPECT_EQ(anne[ColumnIndex("TASTEDATE")], "2026-03-01");
    EXPECT_EQ(anne[ColumnIndex("NOTES")],
              "Precise et salin\r\n\r\nBought two\r\n\r\nOriginal rating (Your rating): 4.5 of 5 stars");
}

TEST_F(JournalTest, ServiceDateThatIsNoDateStopsTheImport) {
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("ct.csv");
    WriteFile(file, "iWine,Wine,Vintage,PurchaseDate\r\n1,A,2020,1/2/2020\r\n2,B,2020,13/45/2020\r\n");
    try {
        Import(att, file);
        FAIL() << "imported";
    } catch (const EImportError& e) {
        EXPECT_EQ(e.Message(), file + ":3: PurchaseDate: \"13/45/2020\" is no date");
    }
    EXPECT_TRUE(Rows(att).empty());
}

// ---- Files from anywhere: one small cellar written as each service's exports and each spreadsheet
// write it. Each of the file's forms must store the same wines.

struct THeaderSet {
    const char* Name;
    const char* Format;
    // The file's names of: the wine, its maker, vintage, colour, date, supplier (nullptr: none), the
    // user's note and a column that no map takes.
    std::array<const char*, 8> Headers;
    const char* DateColumn; ///< of WINES
    const char* NV;         ///< what vintage 1001 becomes
    const char* MemoColumn; ///< the memo line of the untaken column, row 1
};

const THeaderSet kHeaderSets[] = {
    {"CellarTrackerList",
     "CellarTracker",
     {"Wine", "Producer", "Vintage", "Type", "PurchaseDate", "StoreName", "Note", "iWine"},
     "PURCHASED",
     "NV",
     "iWine: 101"},
    {"CellarTrackerStoreNotes",
     "CellarTracker",
     {"Wine", "Producer", "Vintage", "Color", "Purchase Date", "Store", "Notes", "iWine"},
     "PURCHASED",
     "NV",
     "iWine: 101"},
    {"CellarTrackerTastingNotes",
     "CellarTracker",
     {"wine", "PRODUCER", "Vintage", "Type", "TastingDate", "Store_Name", "Tasting Notes", "iWine"},
     "TASTEDATE",
     "NV",
     "iWine: 101"},
    {"Vivino",
     "Vivino",
     {"Wine name", "Winery", "Vintage", "Wine type", "Scan date", nullptr, "Personal Note", "Link to wine"},
     "TASTEDATE",
     "1001",
     "Link to wine: 101"},
};

struct TDateSet {
    const char* Name;
    std::array<const char*, 2> Dates; ///< rows 1 and 2 as the file writes them
    std::array<const char*, 2> Stored;
    bool DayFirst;
};

const TDateSet kDateSets[] = {
    {"MonthFirst", {"3/15/2023", "1/2/2020"}, {"2023-03-15", "2020-01-02"}, false},
    {"DayFirst", {"15/03/2023", "1/2/2020"}, {"2023-03-15", "2020-02-01"}, true},
    {"DottedDayFirst", {"1.2.2020", "31.12.2019"}, {"2020-02-01", "2019-12-31"}, true},
    {"EitherWayAsTheServiceWrites", {"3/4/2023", "1/2/2020 18:00"}, {"2023-03-04", "2020-01-02"}, false},
};

enum class TEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };
const std::pair<TEncoding, const char*> kEncodings[] = {{TEncoding::Utf8, "UTF-8"},
                                                        {TEncoding::Utf8Bom, "UTF-8 with BOM"},
                                                        {TEncoding::Utf16Le, "UTF-16 LE"},
                                                        {TEncoding::Utf16Be, "UTF-16 BE"},
                                                        {TEncoding::Windows1252, "Windows-1252"}};

// UTF-8 of the Basic Multilingual Plane, as the sample holds, into UTF-16 with its mark.
std::string Utf8ToUtf16(const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = c;
        if (c >= 0xE0)
            code = (c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F), i += 3;
        else if (c >= 0xC0)
            code = (c & 0x1F) << 6 | (text[i + 1] & 0x3F), i += 2;
        else
            ++i;
        const char hi = static_cast<char>(code >> 8), lo = static_cast<char>(code & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string CellarFile(const THeaderSet& h, const TDateSet& d, char delimiter, TEncoding encoding) {
    const std::array<std::array<std::string, 8>, 2> rows = {{
        {"Bandol Ros\xC3\xA9", "Domaine Tempier", "1001", "Ros\xC3\xA9", d.Dates[0], "Caviste",
         "Garrigue, fig; \"long\"", "101"},
        {"Geyserville", "Ridge", "2019", "Red", d.Dates[1], "", "", "102"},
    }};
    std::string text;
    auto line = [&](const std::array<std::string, 8>& cells) {
        bool first = true;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!h.Headers[5] && i == 5)
                continue;
            text += first ? "" : std::string(1, delimiter);
            first = false;
            const std::string& cell = cells[i];
            if (cell.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (char c : cell)
                text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += '"';
        }
        text += "\r\n";
    };
    std::array<std::string, 8> header;
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = h.Headers[i] ? h.Headers[i] : "";
    line(header);
    line(rows[0]);
    line(rows[1]);
    switch (encoding) {
    case TEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case TEncoding::Utf16Le:
        return Utf8ToUtf16(text, false);
    case TEncoding::Utf16Be:
        return Utf8ToUtf16(text, true);
    case TEncoding::Windows1252:
        return Utf8ToWindows1252(text);
    default:
        return text;
    }
}

// Every header set in every delimiter, encoding and date order: the same two wines, and the same
// IDs, so that a cellar brought in again in another form adds nothing.
TEST_F(JournalTest, ServiceFilesInEveryFormStoreTheSameWines) {
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("cellar.csv");
    for (const THeaderSet& h : kHeaderSets) {
        std::optional<std::vector<std::string>> ids;
        for (const TDateSet& d : kDateSets)
            for (const char delimiter : {',', ';', '\t'})
                for (const auto& [encoding, encodingName] : kEncodings) {
                    SCOPED_TRACE(std::string(h.Name) + ", " + d.Name + ", delimiter " +
                                 (delimiter == '\t' ? "tab" : std::string(1, delimiter)) + ", " +
                                 encodingName);
                    WriteFile(file, CellarFile(h, d, delimiter, encoding));
                    const TImportSummary summary = Import(att, file);
                    EXPECT_EQ(summary.Format, h.Format);
                    EXPECT_EQ(summary.Imported, 2u);
                    EXPECT_EQ(summary.Delimiter, delimiter);
                    EXPECT_EQ(summary.Encoding, encodingName);
                    EXPECT_EQ(summary.FromWindows1252, encoding == TEncoding::Windows1252);
                    EXPECT_EQ(summary.DayFirst, d.DayFirst);
                    EXPECT_EQ(summary.ToColumns, h.Headers[5] ? 11u : 10u);
                    EXPECT_EQ(summary.ToMemo, 2u);
                    EXPECT_EQ(summary.ToNotes, 1u);
                    EXPECT_EQ(summary.MemoColumns, std::vector<std::string>{h.Headers[7]});

                    std::vector<TRow> rows = Rows(att);
                    ASSERT_EQ(rows.size(), 2u);
                    std::sort(rows.begin(), rows.end(),
                              [](const TRow& a, const TRow& b) { return a[1] > b[1]; });
                    const std::map<std::string, std::optional<std::string>> expected[2] = {
                        {{"WINE", "Geyserville"},
                         {"VINEYARD", "Ridge"},
                         {"VINTAGE", "2019"},
                         {"COLOUR", "Red"},
                         {h.DateColumn, d.Stored[1]},
                         {"SUPPLIER", std::nullopt},
                         {"NOTES", std::nullopt}},
                        {{"WINE", "Bandol Ros\xC3\xA9"},
                         {"VINEYARD", "Domaine Tempier"},
                         {"VINTAGE", h.NV},
                         {"COLOUR", "Rose"},
                         {h.DateColumn, d.Stored[0]},
                         {"SUPPLIER", h.Headers[5] ? std::optional<std::string>("Caviste") : std::nullopt},
                         {"NOTES", "Garrigue, fig; \"long\""},
                         {"CUSTOMMEMO", h.MemoColumn}},
                    };
                    for (size_t r = 0; r < 2; ++r)
                        for (const auto& [column, value] : expected[r])
                            EXPECT_EQ(rows[r][ColumnIndex(column)], value) << "row " << r << ", " << column;

                    std::vector<std::string> now = {*rows[0][0], *rows[1][0]};
                    if (!ids)
                        ids = now;
                    else if (std::string(d.Name) == kDateSets[0].Name) {
                        EXPECT_EQ(now, *ids) << "another ID for the same wines in another form";
                    }
                    FbTransaction tra(att);
                    FbStatement(att, tra, "DELETE FROM WINES").Execute(tra);
                    tra.Commit();
                }
    }
}

// Dates that fit neither order as a whole: the first that reads only one way decides, and the
// import stops at the first that contradicts it, naming both.
TEST_F(JournalTest, DatesThatFitNeitherOrderStopAtTheLine) {
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("ct.csv");
    WriteFile(file, "iWine;Wine;Vintage;PurchaseDate;ConsumptionDate\r\n"
                    "1;A;2020;1/2/2020;\r\n"
                    "2;B;2020;;25/12/2020\r\n"
                    "3;C;2020;12/25/2020;\r\n");
    try {
        Import(att, file);
        FAIL() << "imported";
    } catch (const EImportError& e) {
        EXPECT_EQ(e.Message(), file +
                                   ":4: PurchaseDate: \"12/25/2020\" is no date read day first, the order of "
                                   "\"25/12/2020\" on line 3");
    }
    EXPECT_TRUE(Rows(att).empty());
}

TEST(ImportSummaryTest, SaysHowTheFileWasReadAndWhereTheValuesWent) {
    TImportSummary s;
    s.Format = "CellarTracker";
    s.Encoding = "UTF-16 LE";
    s.Delimiter = '\t';
    s.DayFirst = true;
    s.Imported = 2;
    s.ToColumns = 11;
    s.ToNotes = 1;
    s.ToMemo = 3;
    s.MemoColumns = {"iWine", "Bin"};
    s.DateOrder = "Dates were read day first: 31/12/2020 has no month 31.";
    s.OddLastByte = true;
    s.StrayQuoteLines = {4};
    EXPECT_EQ(
        DescribeImport(s),
        "Imported 2 wines from a CellarTracker CSV file (tab-separated; UTF-16 LE, converted to UTF-8): 0 "
        "skipped (ID already in the journal), 0 texts cut to fit. 11 values went into their columns, 1 "
        "into the notes and 3 into the memo (iWine, Bin). Dates were read day first: 31/12/2020 has no "
        "month 31. The file's last byte was left out: it is half a UTF-16 character. A quote inside an "
        "unquoted field was kept as a character on line 4.");
    s.Format = "journal";
    s.Encoding = "UTF-8";
    s.Delimiter = ',';
    s.DayFirst = false;
    s.DateOrder.clear();
    s.OddLastByte = false;
    s.StrayQuoteLines.clear();
    EXPECT_EQ(DescribeImport(s), "Imported 2 wines from a journal CSV file: 0 skipped (ID already in the "
                                 "journal), 0 texts cut to fit. 3 values of columns the journal does not "
                                 "have went into the memo (iWine, Bin).");
    s.ToMemo = 0;
    s.MemoColumns.clear();
    EXPECT_EQ(DescribeImport(s), "Imported 2 wines from a journal CSV file: 0 skipped (ID already in the "
                                 "journal), 0 texts cut to fit.");
    s.StrayQuoteLines = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(DescribeImport(s), "Imported 2 wines from a journal CSV file: 0 skipped (ID already in the "
                                 "journal), 0 texts cut to fit. Quotes inside unquoted fields were kept as "
                                 "characters on lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 2 more.");
    s.StrayQuoteLines = {2, 9};
    EXPECT_NE(DescribeImport(s).find("characters on lines 2 and 9."), std::string::npos);
}

// A journal's export saved by a spreadsheet as "Unicode text": UTF-16 with tabs.
TEST_F(JournalTest, JournalFileAsUnicodeTextKeepsItsWines) {
    FbAttachment& att = NewJournal("j.fdb");
    std::string header = JournalHeader(),
                record = Record({{"WINE", "Ros\xC3\xA9 de Loire"}, {"NOTES", "\"a\tb\""}});
    std::replace(header.begin(), header.end(), ',', '\t');
    std::replace(record.begin(), record.end(), ',', '\t');
    WriteFile(Path("j.txt"), Utf8ToUtf16(header + "\r\n" + record + "\r\n", false));
    const TImportSummary summary = Import(att, Path("j.txt"));
    EXPECT_EQ(summary.Format, "journal");
    EXPECT_EQ(summary.Imported, 1u);
    const std::optional<TRow> row = RowWithId(att, kId);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[ColumnIndex("WINE")], "Ros\xC3\xA9 de Loire");
    EXPECT_EQ((*row)[ColumnIndex("NOTES")], "a\tb");
    EXPECT_EQ((*row)[ColumnIndex("REGION")], std::nullopt);
}

// Running the same import twice adds nothing, whatever the file's kind.
// Files a spreadsheet or a service writes in ways a strict reading refuses or misreads: each is
// read whole, and the summary says what was made of it.
struct TLenientCase {
    const char* Name;
    std::string File;
    std::map<std::string, std::string> Purchased; ///< wine -> PURCHASED as stored
    const char* Said;                             ///< a sentence of the summary
};

std::ostream& operator<<(std::ostream& os, const TLenientCase& c) {
    return os << c.Name;
}

const std::string kCtHeader = "iWine,Wine,Vintage,PurchaseDate\r\n";

std::string OddUtf16() {
    return Utf8ToUtf16(kCtHeader + "1,A,2020,2020-05-01\r\n2,B,2021,\r\n", false) + "x";
}

const TLenientCase kLenientCases[] = {
    {"OnlyDottedDatesAreDayFirst",
     kCtHeader + "1,A,2020,3.4.2020\r\n2,B,2021,1.2.2021\r\n",
     {{"A", "2020-04-03"}, {"B", "2021-02-01"}},
     "Dates were read day first: they are written with dots."},
    {"DottedDatesBesideMonthFirstSlashes",
     kCtHeader + "1,A,2020,3.4.2020\r\n2,B,2021,12/31/2020\r\n3,C,2021,3/4/2020\r\n",
     {{"A", "2020-04-03"}, {"B", "2020-12-31"}, {"C", "2020-03-04"}},
     "Dates were read month first: 12/31/2020 has no month 31; dates written with dots were read day first."},
    {"DayFirstSlashes",
     kCtHeader + "1,A,2020,3/4/2020\r\n2,B,2021,31/12/2020 18:00\r\n",
     {{"A", "2020-04-03"}, {"B", "2020-12-31"}},
     "Dates were read day first: 31/12/2020 has no month 31."},
    {"SlashesThatReadEitherWay",
     kCtHeader + "1,A,2020,3/4/2020\r\n",
     {{"A", "2020-03-04"}},
     "Dates were read month first: every date reads either way, and CellarTracker writes month first."},
    {"Utf16WithAnOddLastByte",
     OddUtf16(),
     {{"A", "2020-05-01"}, {"B", ""}},
     "The file's last byte was left out: it is half a UTF-16 character."},
    {"QuoteInsideAnUnquotedField",
     kCtHeader + "1,Riesling \"W\xC3\xBCrzgarten\",2020,\r\n2,\"Quoted, \"\"as usual\"\"\",2021,\r\n",
     {{"Riesling \"W\xC3\xBCrzgarten\"", ""}, {"Quoted, \"as usual\"", ""}},
     "A quote inside an unquoted field was kept as a character on line 2."},
};

class LenientImportTest : public JournalTest, public ::testing::WithParamInterface<TLenientCase> {};

TEST_P(LenientImportTest, ReadsTheWholeFileAndSaysHow) {
    const TLenientCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("in.csv");
    WriteFile(file, c.File);
    const TImportSummary summary = Import(att, file);
    EXPECT_EQ(summary.Imported, c.Purchased.size());
    std::map<std::string, std::string> purchased;
    for (const TRow& row : Rows(att))
        purchased[row[ColumnIndex("WINE")].value_or("?")] = row[ColumnIndex("PURCHASED")].value_or("");
    EXPECT_EQ(purchased, c.Purchased);
    const std::string said = DescribeImport(summary);
    EXPECT_NE(said.find(c.Said), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, LenientImportTest, ::testing::ValuesIn(kLenientCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JournalTest, SecondImportAddsNothing) {
    FbAttachment& source = NewJournal("source.fdb", 50, 3);
    WriteFile(Path("journal.csv"), Export(source));
    WriteFile(Path("ct.csv"), kCellarTracker);
    WriteFile(Path("vivino.csv"), kVivino);
    FbAttachment& att = NewJournal("j.fdb");
    for (const char* name : {"journal.csv", "ct.csv", "vivino.csv"}) {
        const TImportSummary first = Import(att, Path(name));
        const std::string after = Export(att);
        const TImportSummary second = Import(att, Path(name));
        EXPECT_GT(first.Imported, 0u) << name;
        EXPECT_EQ(second.Imported, 0u) << name;
        EXPECT_EQ(second.Skipped, first.Imported) << name;
        EXPECT_EQ(Export(att), after) << name;
    }
    EXPECT_EQ(Rows(att).size(), 50u + 3 + 2);
}

TEST_F(JournalTest, CancelledImportLeavesNothing) {
    FbAttachment& source = NewJournal("source.fdb", 3000, 5);
    const std::string file = Path("wines.csv");
    WriteFile(file, Export(source));
    FbAttachment& att = NewJournal("j.fdb", 10);
    const std::string before = Export(att);
    uint64_t calls = 0, lastDone = 0;
    EXPECT_THROW(Import(att, file,
                        [&](uint64_t done, uint64_t total, uint64_t rows) {
                            EXPECT_GE(done, lastDone);
                            EXPECT_LE(done, total);
                            lastDone = done;
                            return ++calls < 2 || rows < 2048;
                        }),
                 EImportCancelled);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(Export(att), before);
}

} // namespace

// ---- The cellar ------------------------------------------------------------------------------------------

namespace {

/// Every cellar row, ordered by ID, its values joined by "|" ("" for NULL).
// The cellar values the cases below give, in their order; a cellar column they do not name is not read.
const char* const kCellarShown[] = {"BOTTLES",    "SIZE_ML",  "LOCATION",    "BIN",
                                    "DRINK_FROM", "DRINK_TO", "BOTTLE_VALUE"};

std::vector<std::string> CellarRows(FbAttachment& att) {
    std::string sql = "SELECT ID";
    for (const char* name : kCellarShown) {
        const auto c = std::find_if(CellarColumns().begin(), CellarColumns().end(),
                                    [name](const TColumnInfo& column) { return column.Name == name; });
        if (c == CellarColumns().end())
            throw std::runtime_error(std::string("no cellar column ") + name);
        sql += ", CAST(" + QuoteIdentifier(c->Name) + " AS VARCHAR(" + std::to_string(c->Length) + "))";
    }
    sql += " FROM CELLAR ORDER BY ID";
    FbTransaction tra(att);
    FbStatement select(att, tra, sql);
    auto cursor = select.Open(tra);
    std::vector<std::string> rows;
    while (cursor->Fetch()) {
        std::string row;
        for (const TColumnValue& v : cursor->Values())
            row += (row.empty() ? "" : "|") + (v.IsNull ? std::string() : std::string(v.Text));
        rows.push_back(row.substr(row.find('|') + 1)); // the ID aside
    }
    return rows;
}

struct TCellarImportCase {
    const char* Name;
    std::string File;
    /// BOTTLES|SIZE_ML|LOCATION|BIN|DRINK_FROM|DRINK_TO|BOTTLE_VALUE of each cellar row, in ID order.
    std::vector<std::string> Cellar;
    std::vector<std::string> InMemo; ///< of some wine
};

std::ostream& operator<<(std::ostream& os, const TCellarImportCase& c) {
    return os << c.Name;
}

const TCellarImportCase kCellarImportCases[] = {
    {"CellarTracker",
     "iWine,Wine,Vintage,Quantity,Pending,Size,Location,Bin,BeginConsume,EndConsume,Valuation\r\n"
     "1,Barolo,2016,6,2,750ml,Rack B,3-14,2024,2030,45.00\r\n",
     {"6|750|Rack B|3-14|2024|2030|45.00"},
     {"Pending: 2"}},
    // Sizes in every form, a wine with no cellar data gets no row, what the cellar cannot take stays.
    {"CellarTrackerSizesAndLeftovers",
     "iWine,Wine,Vintage,Quantity,Size,BeginConsume,EndConsume\r\n"
     "1,Magnum,2016,1,1.5L,,2040\r\n"
     "2,Half,2019,0,37.5cl,2021,\r\n"
     "3,Nothing,2020,,,,\r\n"
     "4,Odd,2020,two,Jeroboam,soon,\r\n",
     {"1|1500||||2040|", "0|375|||2021||"},
     {"Quantity: two", "Size: Jeroboam", "BeginConsume: soon"}},
    // A list's Value is the cellar's value too; beside Valuation it stays in the memo.
    {"CellarTrackerValue",
     "iWine,Wine,Vintage,Quantity,Value\r\n"
     "1,Barolo,2016,6,45.00\r\n",
     {"6|750|||||45.00"},
     {}},
    {"CellarTrackerValuationBeforeValue",
     "iWine,Wine,Vintage,Quantity,Valuation,Value\r\n"
     "1,Barolo,2016,6,45.00,40.00\r\n",
     {"6|750|||||45.00"},
     {"Value: 40.00"}},
    {"VivinoDrinkingWindow",
     "Winery,Wine name,Vintage,Drinking Window\n"
     "Ridge,Geyserville,2019,2024 - 2030\n"
     "Ridge,Monte Bello,2018,2035\n",
     {"|750|||2024|2030|", "|750|||2035|2035|"},
     {}},
};

class CellarImportTest : public JournalTest, public ::testing::WithParamInterface<TCellarImportCase> {};

TEST_P(CellarImportTest, TheServicesCellarColumnsFillTheCellarRow) {
    const TCellarImportCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb");
    const std::string file = Path("service.csv");
    WriteFile(file, c.File);
    Import(att, file);
    std::vector<std::string> rows = CellarRows(att), expected = c.Cellar;
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    std::string memos;
    for (const TRow& row : Rows(att))
        memos += row[ColumnIndex("CUSTOMMEMO")].value_or("") + "\n";
    for (const std::string& text : c.InMemo)
        EXPECT_NE(memos.find(text), std::string::npos) << text << " in " << memos;
    EXPECT_EQ(memos.find("Location:"), std::string::npos) << "taken by the cellar";
}

INSTANTIATE_TEST_SUITE_P(Cases, CellarImportTest, ::testing::ValuesIn(kCellarImportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A CELLAR made by hand or by an older tool, with columns of other types: named in plain words on
// opening and by the import, which keeps the cellar's values in the memo rather than fail in the
// engine's words.
struct TCellarTypeCase {
    const char* Name;
    std::map<std::string, std::string> Types; ///< column -> its type; "" leaves it out
    const char* Said;                         ///< "" when the table fits
};

std::ostream& operator<<(std::ostream& os, const TCellarTypeCase& c) {
    return os << c.Name;
}

const TCellarTypeCase kCellarTypeCases[] = {
    {"ShorterText",
     {{"LOCATION", "CHAR(5)"}},
     "The journal's table CELLAR has LOCATION as CHAR(5); this program needs VARCHAR(60)."},
    {"TextForANumber",
     {{"BOTTLES", "VARCHAR(10)"}},
     "The journal's table CELLAR has BOTTLES as VARCHAR(10); this program needs INTEGER."},
    {"MissingAndFractional",
     {{"BIN", ""}, {"DRINK_TO", "NUMERIC(5,2)"}},
     "The journal's table CELLAR has no column BIN; this program needs BIN as VARCHAR(30). It has DRINK_TO "
     "as NUMERIC(5,2); this program needs SMALLINT."},
    {"NumberForTheKey",
     {{"ID", "INTEGER NOT NULL PRIMARY KEY"}},
     "The journal's table CELLAR has ID as INTEGER; this program needs CHAR(38)."},
    {"WiderFits", {{"LOCATION", "VARCHAR(100)"}, {"BOTTLES", "BIGINT"}, {"DRINK_FROM", "INTEGER"}}, ""},
};

class CellarTypeTest : public JournalTest, public ::testing::WithParamInterface<TCellarTypeCase> {};

TEST_P(CellarTypeTest, NamedInPlainWordsAndTheImportKeepsTheValues) {
    const TCellarTypeCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb");
    std::vector<std::pair<std::string, std::string>> columns = {{"ID", "CHAR(38) NOT NULL PRIMARY KEY"}};
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        columns.emplace_back(field->ColumnName(), field->SqlType);
    std::string sql;
    for (const auto& [name, type] : columns) {
        const auto other = c.Types.find(name);
        const std::string t = other == c.Types.end() ? type : other->second;
        if (!t.empty())
            sql += (sql.empty() ? "CREATE TABLE CELLAR (" : ", ") + name + " " + t;
    }
    {
        FbTransaction tra(att);
        att.Execute(tra, "DROP TABLE CELLAR");
        tra.Commit();
    }
    {
        FbTransaction tra(att);
        att.Execute(tra, sql + ")");
        tra.Commit();
    }
    {
        FbTransaction tra(att);
        EXPECT_EQ(CellarTableMismatch(att, tra), c.Said);
    }
    try {
        AddCellarTable(att);
        EXPECT_STREQ(c.Said, "") << "on opening";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.Said) << "on opening";
    }

    WriteFile(Path("ct.csv"), "iWine,Wine,Vintage,Quantity,Location\r\n1,Barolo,2016,6,Rack B long name\r\n");
    const TImportSummary summary = Import(att, Path("ct.csv"));
    EXPECT_EQ(summary.Imported, 1u);
    EXPECT_EQ(summary.CellarProblem, c.Said);
    const std::string memo = Rows(att).at(0)[ColumnIndex("CUSTOMMEMO")].value_or("");
    if (*c.Said) {
        EXPECT_NE(
            DescribeImport(summary).find(std::string(c.Said) + " Any cellar values were kept in the memo."),
            std::string::npos)
            << DescribeImport(summary);
        EXPECT_EQ(memo, "iWine: 1\r\nQuantity: 6\r\nLocation: Rack B long name");
    } else {
        EXPECT_EQ(memo, "iWine: 1");
        EXPECT_EQ(CellarRows(att), std::vector<std::string>{"6|750|Rack B long name||||"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CellarTypeTest, ::testing::ValuesIn(kCellarTypeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The journal's own CSV read by its header names: a file of an older or a newer build, or one a
// spreadsheet rearranged, keeps every value it has.

using TJournalValues = std::map<std::string, std::optional<std::string>>;

/// Every column of the wine `id`, CELLAR's included, by name; dates as YYYY-MM-DD.
TJournalValues JournalRowWithId(FbAttachment& att, const std::string& id) {
    FbTransaction tra(att);
    FbStatement select(att, tra, SelectJournalSql(true));
    auto cursor = select.Open(tra);
    while (cursor->Fetch()) {
        if (cursor->Values()[0].IsNull || std::string(cursor->Values()[0].Text) != id)
            continue;
        TJournalValues row;
        for (size_t i = 0; i < JournalColumns().size(); ++i) {
            const TColumnValue& v = cursor->Values()[i];
            const TColumnInfo& c = JournalColumns()[i];
            if (v.IsNull)
                row[c.Name] = std::nullopt;
            else
                row[c.Name] = c.Kind == TColumnKind::ckDate ? FormatIsoDate(v.Days) : std::string(v.Text);
        }
        return row;
    }
    return {};
}

/// The export's header with its columns in reverse order, and a record of `values` in that order.
std::string Reversed(const std::map<std::string, std::string>& values) {
    std::string header, record;
    for (auto c = JournalColumns().rbegin(); c != JournalColumns().rend(); ++c) {
        header += (header.empty() ? "" : ",") + c->Name;
        record += c == JournalColumns().rbegin() ? "" : ",";
        if (auto it = values.find(c->Name); it != values.end())
            record += it->second;
    }
    return header + "\r\n" + record + "\r\n";
}

struct TColumnsCase {
    const char* Name;
    std::string File;
    TJournalValues Expected;           ///< of the wine kId; the columns not named must be NULL
    std::vector<std::string> ToMemo{}; ///< the summary's columns that went to the memo
    const char* ErrorReason = "";      ///< at line 1; Expected empty
};

std::ostream& operator<<(std::ostream& os, const TColumnsCase& c) {
    return os << c.Name;
}

const std::string kIdField = std::string(",") + kId;

const TColumnsCase kColumnsCases[] = {
    {"Shuffled",
     Reversed({{"ID", kId},
               {"WINE", "Barolo"},
               {"TASTEDATE", "2024-02-29"},
               {"NOTES", "\"a, b\""},
               {"BOTTLES", "3"},
               {"SIZE_ML", "1500"},
               {"BOTTLE_VALUE", "12.5"}}),
     {{"ID", kId},
      {"WINE", "Barolo"},
      {"TASTEDATE", "2024-02-29"},
      {"NOTES", "a, b"},
      {"BOTTLES", "3"},
      {"SIZE_ML", "1500"},
      {"BOTTLE_VALUE", "12.5"}}},
    // An older export: no cellar columns but one, the rest of the cellar as a new bottle has it.
    {"SomeColumnsMissing",
     std::string("WINE,BOTTLES,ID,PURCHASED\r\nRioja,2") + kIdField + ",2020-01-31\r\n",
     {{"ID", kId}, {"WINE", "Rioja"}, {"BOTTLES", "2"}, {"SIZE_ML", "750"}, {"PURCHASED", "2020-01-31"}}},
    {"AnyCase",
     std::string("Wine,id,Colour,drink_to\r\nChablis") + kIdField + ",White,2030\r\n",
     {{"ID", kId}, {"WINE", "Chablis"}, {"COLOUR", "White"}, {"DRINK_TO", "2030"}, {"SIZE_ML", "750"}}},
    // A column of a newer build joins the memo after the memo's own text; so does a second WINE.
    {"UnknownColumnsToTheMemo",
     std::string("ID,WINE,Purchased From,CUSTOMMEMO,wine,Empty\r\n") + kId +
         ",Barolo, Enoteca ,\"kept\",Barbaresco,\r\n",
     {{"ID", kId}, {"WINE", "Barolo"}, {"CUSTOMMEMO", "kept\r\nPurchased From: Enoteca\r\nwine: Barbaresco"}},
     {"Purchased From", "wine"}},
    {"NoIdColumn",
     "WINE,COLOUR,BOTTLES\r\nBarolo,Red,2\r\n",
     {},
     {},
     "no ID column: the journal's own CSV names each wine by its ID"},
};

class JournalColumnsTest : public JournalTest, public ::testing::WithParamInterface<TColumnsCase> {};

TEST_P(JournalColumnsTest, ReadByTheirNames) {
    const TColumnsCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb", 5);
    const std::string file = Path("in.csv");
    WriteFile(file, c.File);
    if (c.Expected.empty()) {
        const std::string before = Export(att);
        try {
            Import(att, file);
            FAIL() << "imported";
        } catch (const EImportError& e) {
            EXPECT_EQ(e.Message(), file + ":1: " + c.ErrorReason);
        }
        EXPECT_EQ(Export(att), before);
        return;
    }
    const TImportSummary summary = Import(att, file);
    EXPECT_EQ(summary.Format, "journal");
    EXPECT_EQ(summary.Imported, 1u);
    EXPECT_EQ(summary.MemoColumns, c.ToMemo);
    for (const std::string& column : c.ToMemo)
        EXPECT_NE(DescribeImport(summary).find(column), std::string::npos) << column;
    TJournalValues expected;
    for (const TColumnInfo& column : JournalColumns())
        expected[column.Name] = std::nullopt;
    for (const auto& [column, value] : c.Expected)
        expected.at(column) = value;
    EXPECT_EQ(JournalRowWithId(att, kId), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalColumnsTest, ::testing::ValuesIn(kColumnsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A journal without CELLAR keeps our file's cellar values in the memo too, after the memo's own text
// and the columns it does not know, each line named by its column.
TEST_F(JournalTest, AJournalWithoutItsCellarKeepsOurFilesCellarInTheMemo) {
    FbAttachment& older = NewJournal("older.fdb");
    {
        FbTransaction tra(older);
        older.Execute(tra, "DROP TABLE CELLAR");
        tra.Commit();
    }
    const std::string file = Path("in.csv");
    WriteFile(file, std::string("location,ID,Shelf,CUSTOMMEMO,BOTTLES,WINE\r\nRack A,") + kId +
                        ",top,own,2,Barolo\r\n");
    const TImportSummary summary = Import(older, file);
    EXPECT_EQ(summary.MemoColumns, std::vector<std::string>{"Shelf"});
    const std::optional<TRow> row = RowWithId(older, kId);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[ColumnIndex("WINE")], "Barolo");
    EXPECT_EQ((*row)[ColumnIndex("CUSTOMMEMO")], "own\r\nShelf: top\r\nBOTTLES: 2\r\nLOCATION: Rack A");
}

} // namespace

// Our own CSV carries the cellar after the 25 columns and brings it back; a journal without its
// cellar keeps a service's cellar values in the memo instead.
TEST_F(JournalTest, TheJournalsCsvRoundTripsTheCellarAndAnOlderJournalKeepsItInTheMemo) {
    FbAttachment& source = NewJournal("source.fdb", 20, 5);
    {
        FbTransaction tra(source);
        FbStatement ids(source, tra, "SELECT FIRST 2 ID FROM WINES ORDER BY ID");
        auto cursor = ids.Open(tra);
        FbStatement cellar(source, tra, UpsertCellarSql());
        for (const char* location : {"Rack A", "Cave \xC3\xA0 vin"}) {
            ASSERT_TRUE(cursor->Fetch());
            cellar.SetText(0, cursor->Values()[0].Text);
            for (int i = 1; i < cellar.ParamCount(); ++i)
                cellar.SetNull(i);
            cellar.SetText(CellarParam("BOTTLES"), "4");
            cellar.SetText(CellarParam("SIZE_ML"), "1500");
            cellar.SetText(CellarParam("LOCATION"), location);
            cellar.SetText(CellarParam("DRINK_FROM"), "2027");
            cellar.Execute(tra);
        }
        tra.Commit();
    }
    const std::string exported = Export(source);
    EXPECT_EQ(exported.substr(0, exported.find("\r\n")), ExportHeader());
    WriteFile(Path("wines.csv"), exported);
    FbAttachment& copy = NewJournal("copy.fdb");
    EXPECT_EQ(Import(copy, Path("wines.csv")).Imported, 20u);
    EXPECT_EQ(CellarRows(copy), CellarRows(source));
    EXPECT_EQ(CellarRows(copy).size(), 2u);
    EXPECT_EQ(Export(copy), exported);

    // The HTML list shows the bottles, the place and the window.
    const std::string html = Export(source, TExportFormat::efHtml);
    for (const char* text :
         {"<th>Bottles</th>", "<th>Place</th>", "<th>Window</th>", "Rack A", "2027\xE2\x80\x93"})
        EXPECT_NE(html.find(text), std::string::npos) << text;

    FbAttachment& older = NewJournal("older.fdb");
    {
        FbTransaction tra(older);
        older.Execute(tra, "DROP TABLE CELLAR");
        tra.Commit();
    }
    WriteFile(Path("ct.csv"), "iWine,Wine,Vintage,Quantity,Location\r\n1,Barolo,2016,6,Rack B\r\n");
    Import(older, Path("ct.csv"));
    const std::vector<TRow> rows = Rows(older);
    ASSERT_EQ(rows.size(), 1u);
    const std::string memo = rows[0][ColumnIndex("CUSTOMMEMO")].value_or("");
    EXPECT_NE(memo.find("Quantity: 6"), std::string::npos) << memo;
    EXPECT_NE(memo.find("Location: Rack B"), std::string::npos) << memo;
}
