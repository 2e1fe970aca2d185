#include "tools/WineGenerator.h"

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"
#include "tests/support/DbQuery.h"
#include "tools/WineFiller.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <set>

namespace {

std::vector<std::vector<TWineValue>> Generate(uint64_t seed, int count) {
    TWineGenerator generator(seed);
    std::vector<std::vector<TWineValue>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(generator.Next());
    return rows;
}

bool Same(const TWineValue& a, const TWineValue& b) {
    return a.IsNull == b.IsNull && a.Text == b.Text && a.Days == b.Days;
}

bool SameRows(const std::vector<std::vector<TWineValue>>& a, const std::vector<std::vector<TWineValue>>& b) {
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t c = 0; c < a[r].size(); ++c)
            if (!Same(a[r][c], b[r][c]))
                return false;
    return a.size() == b.size();
}

size_t Column(const char* name) {
    const auto& columns = WinesColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Name == name)
            return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

bool Matches(const std::string& text, const char* pattern) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return re.match(QString::fromStdString(text)).hasMatch();
}

TEST(WineGeneratorTest, SameSeedGivesSameWines) {
    EXPECT_TRUE(SameRows(Generate(5, 300), Generate(5, 300)));
    EXPECT_FALSE(SameRows(Generate(5, 300), Generate(6, 300)));
}

// Every value must survive the trip through the table unchanged: within its column's width,
// without the trailing blanks that a CHAR column cannot keep apart from its pad.
TEST(WineGeneratorTest, EveryValueFitsItsColumn) {
    const auto& columns = WinesColumns();
    ASSERT_EQ(columns.size(), TableFields(TWineTable::twWines).size());
    for (const auto& row : Generate(11, 5000)) {
        ASSERT_EQ(row.size(), columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            const TWineValue& v = row[c];
            if (v.IsNull || columns[c].Kind == TColumnKind::ckDate)
                continue;
            if (columns[c].Kind == TColumnKind::ckText) {
                EXPECT_LE(v.Text.size(), static_cast<size_t>(columns[c].Length))
                    << columns[c].Name << ": " << v.Text;
            }
            EXPECT_EQ(Trim(v.Text).size(), v.Text.size()) << columns[c].Name << ": '" << v.Text << "'";
            EXPECT_TRUE(QString::fromUtf8(v.Text.data(), v.Text.size()).toUtf8().toStdString() == v.Text)
                << columns[c].Name << " is not UTF-8";
        }
    }
}

// Each field of the table gets values, a field added to it too, and none always has one but
// those a journal always fills.
TEST(WineGeneratorTest, EveryFieldOfTheTableIsFilledNowAndThen) {
    const std::vector<const TWineField*> fields = TableFields(TWineTable::twWines);
    std::vector<int> filled(fields.size());
    const int wines = 5000;
    for (const auto& row : Generate(3, wines)) {
        ASSERT_EQ(row.size(), fields.size());
        for (size_t c = 0; c < row.size(); ++c)
            filled[c] += !row[c].IsNull;
    }
    const std::set<std::string> always = {"ID", "WINE", "COLOUR", "RATING"};
    for (size_t c = 0; c < fields.size(); ++c) {
        EXPECT_GT(filled[c], 0) << fields[c]->ColumnName();
        EXPECT_EQ(filled[c] == wines, always.count(fields[c]->ColumnName()) > 0) << fields[c]->ColumnName();
    }
}

TEST(WineGeneratorTest, ValuesLookLikeAJournal) {
    const auto rows = Generate(21, 5000);
    const size_t id = Column("ID"), wine = Column("WINE"), colour = Column("COLOUR"), price = Column("PRICE"),
                 vintage = Column("VINTAGE"), rating = Column("RATING"), notes = Column("NOTES"),
                 purchased = Column("PURCHASED"), tasted = Column("TASTEDATE");
    std::set<std::string> ids, colours;
    std::map<std::string, std::set<std::string>> namesByLowerCase;
    std::map<size_t, int> nulls;
    bool crlfNotes = false, lfNotes = false, accentedNotes = false, emptyNotes = false;
    for (const auto& row : rows) {
        ASSERT_FALSE(row[id].IsNull);
        EXPECT_TRUE(Matches(row[id].Text, "\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}")) << row[id].Text;
        EXPECT_TRUE(ids.insert(row[id].Text).second) << "duplicate ID " << row[id].Text;
        ASSERT_FALSE(row[colour].IsNull);
        colours.insert(row[colour].Text);
        ASSERT_FALSE(row[wine].IsNull);
        namesByLowerCase[LowerCaseAscii(row[wine].Text)].insert(row[wine].Text);
        ASSERT_FALSE(row[rating].IsNull);
        EXPECT_TRUE(Matches(row[rating].Text, "[0-9]|10")) << row[rating].Text;
        if (!row[price].IsNull) {
            EXPECT_TRUE(Matches(row[price].Text, "[1-9][0-9]*\\.[0-9]{2}")) << row[price].Text;
        }
        if (!row[vintage].IsNull) {
            EXPECT_TRUE(Matches(row[vintage].Text, "(19|20)[0-9]{2}|NV")) << row[vintage].Text;
        }
        if (!row[purchased].IsNull) {
            EXPECT_GE(row[purchased].Days, static_cast<int>(EncodeDate(1990, 1, 1)));
            EXPECT_LE(row[purchased].Days, static_cast<int>(EncodeDate(2026, 1, 1)));
            if (!row[tasted].IsNull) {
                EXPECT_GE(row[tasted].Days, row[purchased].Days);
            }
        }
        if (!row[notes].IsNull) {
            const std::string& n = row[notes].Text;
            emptyNotes = emptyNotes || n.empty();
            crlfNotes = crlfNotes || n.find("\r\n") != std::string::npos;
            lfNotes = lfNotes || (n.find('\n') != std::string::npos && n.find('\r') == std::string::npos);
            accentedNotes = accentedNotes || n.find("\xC3") != std::string::npos;
            if (!n.empty()) {
                EXPECT_GE(n.size(), 120u);
            }
        }
        for (size_t c = 0; c < row.size(); ++c)
            nulls[c] += row[c].IsNull;
    }
    EXPECT_EQ(colours, (std::set<std::string>{"White", "Red", "Rose", "Sparkling"}));
    int namesDifferingInCase = 0;
    for (const auto& [lower, spellings] : namesByLowerCase)
        namesDifferingInCase += spellings.size() > 1;
    EXPECT_GE(namesDifferingInCase, 5);
    EXPECT_TRUE(crlfNotes && lfNotes && accentedNotes && emptyNotes);
    // NULLs where a journal has gaps; the columns the program never touches are mostly empty.
    for (const char* name : {"VINEYARD", "PURCHASED", "PRICE", "NOTES", "TASTEDATE", "IMAGE"})
        EXPECT_GT(nulls[Column(name)], 0) << name;
    for (const char* name : {"COUNTRY", "APPEARANCE", "NOSE", "PALATE", "FOOD", "CONCLUSION", "QUALITY",
                             "CUSTOM1", "CUSTOM2", "CUSTOM3", "CUSTOMMEMO"}) {
        EXPECT_GT(nulls[Column(name)], 5000 * 8 / 10) << name;
        EXPECT_LT(nulls[Column(name)], 5000) << name;
    }
}

// A day the tests' histories end on, so that they do not change with the calendar.
const int kToday = static_cast<int>(EncodeDate(2026, 6, 15));
const int kFiveYearsBefore = kToday - 5 * 365 - 1;

const TWineValue& ValueOf(const std::vector<TWineValue>& row, const char* column) {
    return row[Column(column)];
}

std::string TextOf(const std::vector<TWineValue>& row, const char* column) {
    const TWineValue& v = ValueOf(row, column);
    return v.IsNull ? std::string() : v.Text;
}

// A made-up history must be one the journal could hold: the bottles never below 0 and their sum
// on hand, the wine's columns showing the latest tasting and purchase, every value fitting its
// column, every tasting of a bottle drunk dated with it.
TEST(WineGeneratorTest, HistoryIsOneTheJournalCouldHold) {
    struct TCase {
        int Tastings, Movements;
    };
    const TCase cases[] = {{3, 3}, {0, 7}, {5, 0}, {12, 1}, {1, 20}};
    const std::set<std::string> kinds(MovementKinds().begin(), MovementKinds().end());
    std::set<std::string> keys;
    TWineGenerator generator(17);
    for (int round = 0; round < 60; ++round) {
        const TCase& c = cases[round % std::size(cases)];
        const std::vector<TWineValue> row = generator.Next(c.Tastings, c.Movements, kToday);
        const TWineHistory& history = generator.History();
        const std::string id = TextOf(row, "ID");
        SCOPED_TRACE(id + " with " + std::to_string(c.Tastings) + " tastings, " +
                     std::to_string(c.Movements) + " movements");
        ASSERT_EQ(history.Tastings.size(), static_cast<size_t>(c.Tastings));
        ASSERT_EQ(history.Movements.size(), static_cast<size_t>(c.Movements));

        int bottles = 0;
        std::map<std::string, const TMovement*> drunk;
        const TMovement* bought = nullptr;
        for (size_t i = 0; i < history.Movements.size(); ++i) {
            const TMovement& m = history.Movements[i];
            EXPECT_EQ(m.WineID, id);
            EXPECT_TRUE(keys.insert(m.Key).second) << "duplicate key " << m.Key;
            EXPECT_TRUE(kinds.count(m.Kind)) << m.Kind;
            EXPECT_GE(m.Date, kFiveYearsBefore);
            EXPECT_LE(m.Date, kToday);
            if (i > 0) {
                EXPECT_GE(m.Date, history.Movements[i - 1].Date) << "not oldest first";
            }
            EXPECT_NE(m.Count, 0);
            EXPECT_EQ(m.Count > 0, m.Kind == kBought || (m.Kind == kCounted && m.Count > 0)) << m.Kind;
            bottles += m.Count;
            EXPECT_GE(bottles, 0) << "the count went below 0 at movement " << i;
            if (m.Kind == kDrunk)
                drunk[m.Key] = &m;
            if (m.Kind == kBought)
                bought = &m;
        }
        if (!history.Movements.empty()) {
            EXPECT_EQ(history.Movements.front().Kind, kBought);
        }
        EXPECT_EQ(generator.Bottles(), bottles);

        for (size_t i = 0; i < history.Tastings.size(); ++i) {
            const TTasting& t = history.Tastings[i];
            EXPECT_EQ(t.WineID, id);
            EXPECT_TRUE(keys.insert(t.Key).second) << "duplicate key " << t.Key;
            EXPECT_GE(t.Tasted, kFiveYearsBefore);
            EXPECT_LE(t.Tasted, kToday);
            if (i > 0) {
                EXPECT_GE(t.Tasted, history.Tastings[i - 1].Tasted) << "not oldest first";
            }
            EXPECT_TRUE(Matches(t.Rating, "[0-9]|10")) << t.Rating;
            if (!t.MovementKey.empty()) {
                ASSERT_TRUE(drunk.count(t.MovementKey)) << "a tasting of a bottle never drunk";
                EXPECT_EQ(t.Tasted, drunk[t.MovementKey]->Date);
            }
            for (const TWineField* f : TableFields(TWineTable::twTastings))
                if (f->TastingText && f->Width > 0) {
                    EXPECT_LE((t.*f->TastingText).size(), static_cast<size_t>(f->Width)) << f->Name;
                }
        }

        // What the wine's row shows of it.
        if (!history.Tastings.empty()) {
            const TTasting& latest = history.Tastings.back();
            EXPECT_EQ(ValueOf(row, "TASTEDATE").Days, static_cast<int>(latest.Tasted));
            EXPECT_EQ(TextOf(row, "RATING"), latest.Rating);
            EXPECT_EQ(TextOf(row, "NOSE"), latest.Nose);
            EXPECT_EQ(TextOf(row, "QUALITY"), latest.Quality);
            EXPECT_EQ(TextOf(row, "FOOD"), latest.Food);
        }
        if (bought) {
            EXPECT_EQ(ValueOf(row, "PURCHASED").Days, static_cast<int>(bought->Date));
            EXPECT_EQ(TextOf(row, "PRICE"), bought->Price);
            EXPECT_EQ(TextOf(row, "SUPPLIER"), bought->Source);
        }
    }
    // Some tastings came from a bottle drunk, some did not.
    TWineGenerator again(17);
    int linked = 0, unlinked = 0;
    for (int i = 0; i < 200; ++i) {
        again.Next(2, 4, kToday);
        for (const TTasting& t : again.History().Tastings)
            (t.MovementKey.empty() ? unlinked : linked)++;
    }
    EXPECT_GT(linked, 50);
    EXPECT_GT(unlinked, 50);
}

// A wine without history is the wine of a journal without one: the same draws, so the same seed
// gives the same journal as before histories existed.
TEST(WineGeneratorTest, NoHistoryLeavesTheWinesAsTheyWere) {
    TWineGenerator plain(8), withNone(8);
    for (int i = 0; i < 300; ++i) {
        const std::vector<TWineValue> a = plain.Next();
        const std::vector<TWineValue>& b = withNone.Next(0, 0, kToday);
        ASSERT_TRUE(SameRows({a}, {b})) << "wine " << i;
        EXPECT_TRUE(withNone.History().Tastings.empty() && withNone.History().Movements.empty());
        EXPECT_EQ(withNone.Bottles(), 0);
    }
}

TEST(WineGeneratorTest, SpreadOverGivesEveryRowToOneWine) {
    struct TCase {
        uint64_t Rows, Wines;
    };
    for (const TCase& c : {TCase{30000, 10000}, TCase{7, 1}, TCase{0, 50}, TCase{100, 1000}, TCase{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.Rows) + " rows over " + std::to_string(c.Wines) + " wines");
        const std::vector<uint32_t> counts = SpreadOver(c.Rows, c.Wines, 4);
        ASSERT_EQ(counts.size(), c.Wines);
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), uint64_t{0}), c.Wines ? c.Rows : 0);
        EXPECT_EQ(counts, SpreadOver(c.Rows, c.Wines, 4));
    }
    // Three rows a wine: most wines get a few, some none, none a great many.
    const std::vector<uint32_t> counts = SpreadOver(30000, 10000, 4);
    const auto none = std::count(counts.begin(), counts.end(), 0u);
    EXPECT_GT(none, 200);
    EXPECT_LT(none, 1000);
    EXPECT_LT(*std::max_element(counts.begin(), counts.end()), 20u);
    EXPECT_NE(counts, SpreadOver(30000, 10000, 5));
}

// The one value of `select`, as text.
std::string One(const std::string& path, const std::string& select) {
    const std::vector<std::string> rows =
        QueryRows(path, "SELECT CAST((" + select + ") AS VARCHAR(20)) FROM RDB$DATABASE");
    return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
}

// The journal the tool makes with a history holds it whole and keeps the bottles the sum of the
// movements; without the history's rows it holds the same wines and cellar.
TEST(WineGeneratorTest, JournalWithHistoryKeepsTheBottlesTheSumOfTheMovements) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("History.fdb").toStdString();
    QProcess tool;
    tool.start(WINEDB_EXECUTABLE, {"create", QString::fromStdString(path), "--wines", "300", "--tastings",
                                   "900", "--movements", "1000", "--seed", "3"});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.readAllStandardOutput().toStdString(),
              "Created " + path + " with 300 wines, 900 tastings and 1000 bottle movements (seed 3).\n");

    EXPECT_EQ(One(path, "SELECT COUNT(*) FROM TASTINGS"), "900");
    EXPECT_EQ(One(path, "SELECT COUNT(*) FROM CELLAR_LOG"), "1000");
    // Every wine with movements has its cellar row, and its bottles are their sum.
    EXPECT_EQ(One(path, "SELECT COUNT(DISTINCT WINE_ID) FROM CELLAR_LOG"),
              One(path, "SELECT COUNT(*) FROM CELLAR"));
    EXPECT_EQ(One(path, "SELECT COUNT(*) FROM CELLAR C WHERE C.BOTTLES IS DISTINCT FROM "
                        "(SELECT SUM(L.BOTTLES) FROM CELLAR_LOG L WHERE L.WINE_ID = C.ID)"),
              "0");
    EXPECT_EQ(One(path, "SELECT COUNT(*) FROM CELLAR_LOG L WHERE NOT EXISTS "
                        "(SELECT 1 FROM WINES W WHERE W.ID = L.WINE_ID)"),
              "0");
    // The wine shows its latest tasting; a tasting's bottle is one of its wine's.
    EXPECT_EQ(One(path, "SELECT COUNT(*) FROM WINES W WHERE EXISTS (SELECT 1 FROM TASTINGS T WHERE "
                        "T.WINE_ID = W.ID) AND W.TASTEDATE IS DISTINCT FROM "
                        "(SELECT MAX(T.TASTED) FROM TASTINGS T WHERE T.WINE_ID = W.ID)"),
              "0");
    EXPECT_EQ(One(path, "SELECT COUNT(*) FROM TASTINGS T WHERE T.MOVEMENT_ID IS NOT NULL AND NOT EXISTS "
                        "(SELECT 1 FROM CELLAR_LOG L WHERE L.MOVEMENT_ID = T.MOVEMENT_ID AND "
                        "L.WINE_ID = T.WINE_ID AND L.KIND = 'Drunk')"),
              "0");
    EXPECT_NE(One(path, "SELECT COUNT(*) FROM TASTINGS WHERE MOVEMENT_ID IS NOT NULL"), "0");
    // Each row was given its place in the order written.
    EXPECT_EQ(One(path, "SELECT COUNT(DISTINCT ENTERED) FROM TASTINGS"), "900");

    // The same plan without the history's rows: the same wines and cellar, no history.
    const std::string bare = dir.filePath("Bare.fdb").toStdString();
    {
        std::unique_ptr<FbAttachment> att =
            CreateWineJournal(FbClient::Load(TIBDatabase::ClientLibraryName()), bare);
        TFillPlan plan;
        plan.Wines = 300;
        plan.Tastings = 900;
        plan.Movements = 1000;
        plan.Seed = 3;
        plan.HistoryRows = false;
        FillJournal(*att, plan);
        att->Detach();
    }
    EXPECT_EQ(One(bare, "SELECT COUNT(*) FROM TASTINGS"), "0");
    EXPECT_EQ(One(bare, "SELECT COUNT(*) FROM CELLAR_LOG"), "0");
    const char* const wines =
        "SELECT ID, WINE, TASTEDATE, RATING, NOSE, PURCHASED, PRICE, SUPPLIER FROM WINES "
        "ORDER BY ID";
    EXPECT_EQ(QueryRows(bare, wines), QueryRows(path, wines));
    EXPECT_EQ(QueryRows(bare, "SELECT ID, BOTTLES FROM CELLAR ORDER BY ID"),
              QueryRows(path, "SELECT ID, BOTTLES FROM CELLAR ORDER BY ID"));
}

} // namespace
