/*
 * Checks the wine record by itself, without opening a database: what a fresh record holds, which
 * members InitNew and Clear touch, and whether the field list agrees with the journal's columns.
 * The last tests look at the generated keys, first their text form and then their uniqueness, both
 * from the generator directly and through InitNew. Each test builds its own records, so they can
 * run in any order.
 */
#include "store/WineCls.h"

#include "store/UtilsCls.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(WineClsTest, FreshRecordIsEmpty) {
    const TWineCls wine;
    // A text member is covered here when its address stands in this list; a new one has to be
    // added by hand.
    for (const std::string* text :
         {&wine.ID, &wine.Colour, &wine.Vineyard, &wine.Wine, &wine.Region, &wine.Vintage, &wine.Notes,
          &wine.Image, &wine.Rating, &wine.Grape, &wine.Supplier, &wine.Price})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(wine.Purchased, 0.0);
    EXPECT_EQ(wine.TasteDate, 0.0);
    EXPECT_FALSE(wine.IsNew);
}

TEST(WineClsTest, InitNewGivesTodayAKeyAndNoPrice) {
    TWineCls wine;
    wine.Price = "12.50";
    wine.Wine = "Kept";
    // The day is read on both sides of the call, so a run that crosses midnight still passes: the
    // record's date must equal one of the two.
    const TDateTime before = Date();
    wine.InitNew();
    const TDateTime after = Date();

    EXPECT_EQ(wine.Purchased, wine.TasteDate);
    EXPECT_EQ(wine.Purchased, DateOf(wine.Purchased)) << "no time of day";
    EXPECT_TRUE(wine.Purchased == before || wine.Purchased == after);
    // 38 characters are 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(wine.ID.size(), 38u);
    EXPECT_EQ(wine.Price, "");
    EXPECT_TRUE(wine.IsNew);
    EXPECT_EQ(wine.Wine, "Kept");
    EXPECT_EQ(wine.Grape, "");
}

TEST(WineClsTest, ClearResetsOnlyKeyPriceAndFlag) {
    TWineCls wine;
    // InitNew fills the key and sets the flag first, so the empty values after Clear prove a reset
    // and not a fresh record.
    wine.InitNew();
    wine.Price = "9.99";
    wine.Notes = "kept";
    const TDateTime purchased = wine.Purchased;
    wine.Clear();
    EXPECT_EQ(wine.ID, "");
    EXPECT_EQ(wine.Price, "");
    EXPECT_FALSE(wine.IsNew);
    EXPECT_EQ(wine.Notes, "kept");
    EXPECT_EQ(wine.Purchased, purchased);
}

// The table's columns come from the record's fields; each must have exactly one member of its
// kind, or the data module would write a date into a text column.
TEST(WineFieldsTest, EachFieldIsAColumnOfWinesOrTheCellarOfItsKindOnce) {
    std::set<std::string> seen;
    for (const TWineField& field : WineFields()) {
        std::string column = field.Name;
        // Field names are compared in upper case, the form of the column names. The cast to
        // unsigned char matters because toupper is undefined for negative values.
        std::transform(column.begin(), column.end(), column.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        EXPECT_TRUE(seen.insert(column).second) << column << " twice";
        const auto& columns = JournalColumns();
        const auto it =
            std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.Name == column; });
        // Has to be an ASSERT: the next line dereferences the iterator.
        ASSERT_NE(it, columns.end()) << column;
        EXPECT_EQ(field.IsDate(), it->Kind == TColumnKind::ckDate) << column;
        // The two sides must differ: a date field has no Text member, and a field that is not a
        // date must have one.
        EXPECT_NE(field.IsDate(), field.Text != nullptr) << column << " has one member";
    }
    EXPECT_EQ(seen.size(), WineFields().size()) << "every field once";
}

TEST(NewGuidTest, HasTheRegistryTextFormOfARandomUuid) {
    for (int i = 0; i < 200; ++i) {
        const std::string guid = TStringUtils::NewGUID();
        ASSERT_EQ(guid.size(), 38u) << guid;
        EXPECT_EQ(guid.front(), '{') << guid;
        EXPECT_EQ(guid.back(), '}') << guid;
        // Groups of 8-4-4-4-12 digits put the hyphens at positions 10, 15, 20 and 25.
        for (size_t pos = 2; pos <= 37; ++pos) { // 1-based positions inside the braces
            const char c = guid[pos - 1];
            if (pos == 10 || pos == 15 || pos == 20 || pos == 25)
                EXPECT_EQ(c, '-') << guid << " at " << pos;
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
                    << guid << " at " << pos;
        }
        // Index 15 is position 16, the first digit of the third group; index 20 is position 21,
        // the first of the fourth, whose top two bits are 10 and so give 8, 9, A or B.
        EXPECT_EQ(guid[15], '4') << "version nibble: " << guid;
        EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos) << "variant: " << guid;
    }
}

TEST(NewGuidTest, KeysDoNotRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(seen.insert(TStringUtils::NewGUID()).second);

    TWineCls first, second;
    first.InitNew();
    second.InitNew();
    EXPECT_NE(first.ID, second.ID);
}

} // namespace
