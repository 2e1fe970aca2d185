#include "tools/WineGenerator.h"

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"

#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>
#include <map>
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

} // namespace
