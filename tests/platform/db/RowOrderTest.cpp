// The row order on its own: its packed sort hints must order rows exactly as their keys compare,
// at the edges where a hint holds only part of a key or a whole one.

#include "platform/db/RowOrder.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// One-field rows (text or date), a NULL where the optional is empty.
TRowTable Texts(const std::vector<std::optional<std::string>>& keys) {
    TRowTable table;
    table.codec = TRowCodec({false});
    for (const auto& key : keys)
        table.rows.push_back(table.codec.Encode([&](int) {
            return key ? TRowValue{false, *key, 0} : TRowValue{};
        }));
    return table;
}

TRowTable Dates(const std::vector<int32_t>& days) {
    TRowTable table;
    table.codec = TRowCodec({true});
    for (int32_t d : days)
        table.rows.push_back(table.codec.Encode([&](int) { return TRowValue{false, {}, d}; }));
    return table;
}

std::vector<int32_t> AllSlots(const TRowTable& table) {
    std::vector<int32_t> slots(table.Size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = static_cast<int32_t>(i);
    return slots;
}

// The slots in the order plain key comparisons give, equal keys in slot order.
std::vector<int32_t> Expected(const TRowTable& table, bool isDate) {
    std::vector<int32_t> slots = AllSlots(table);
    std::stable_sort(slots.begin(), slots.end(), [&](int32_t a, int32_t b) {
        return CompareRowValues(isDate, table.Get(a, 0), table.Get(b, 0)) < 0;
    });
    return slots;
}

TEST(RowOrder, TextHintsOrderAsTheKeysCompare) {
    // Keys that tie in the hint's 11 bytes, end inside it, hold bytes below a blank, are empty
    // or NULL, or differ only in the hint's last byte.
    const TRowTable table =
        Texts({"Chateau Margaux 2012", "Chateau Margaux 2010", "Chateau Mar", "Chateau Mar ",
               "Chateau Mar\x01", "Chateau Maq", "Chateau Mara", std::nullopt, "", " ", "Chateau Margaux",
               "\xFF", "Chateau Margaux 2010", "chateau"});
    TRowOrder order(table);
    order.Sort({TRowOrder::Field{0, false}}, AllSlots(table));
    EXPECT_EQ(order.Slots(), Expected(table, false));
    // Each row is found again at its place, among equal keys too.
    for (int32_t slot : AllSlots(table))
        EXPECT_EQ(order.Sequence()[static_cast<size_t>(order.Find(order.Sequence(), slot))], slot);
}

TEST(RowOrder, KeysThatAgreeFarBeyondTheHintSortAsTheyCompareAndEqualKeysKeepTheirOrder) {
    // Names sharing long starts (longer than the hint and several of the further chunks), ending
    // in blanks, bytes below a blank, 0xFF, or nothing; many equal ones; some NULL.
    const std::string starts[] = {"", "Cabernet Sauvignon Reserve ",
                                  "Cabernet Sauvignon Reserve Speciale du Domaine"};
    const char tails[] = {' ', '\x01', 'a', 'b', '\xFF'};
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::optional<std::string>> keys;
    for (int i = 0; i < 3000; ++i) {
        if (next(40) == 0) {
            keys.push_back(std::nullopt);
            continue;
        }
        std::string key = starts[next(3)];
        for (uint32_t n = next(4); n > 0; --n)
            key += tails[next(5)];
        keys.push_back(key);
    }
    const TRowTable table = Texts(keys);
    // From the slots' order, and again from another order, which equal keys must keep.
    std::vector<int32_t> input = AllSlots(table);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int32_t> expected = input;
        std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
            return CompareRowValues(false, table.Get(a, 0), table.Get(b, 0)) < 0;
        });
        TRowOrder order(table);
        order.Sort({TRowOrder::Field{0, false}}, input);
        ASSERT_EQ(order.Slots(), expected) << "pass " << pass;
        std::reverse(input.begin(), input.end());
    }
}

TEST(RowOrder, DateHintsKeepTheOrderOfEveryDayNumber) {
    const TRowTable table = Dates({0, INT32_MAX, -1, INT32_MIN, 39679, INT32_MIN + 1, 1, INT32_MAX - 1});
    TRowOrder order(table);
    order.Sort({TRowOrder::Field{0, true}}, AllSlots(table));
    EXPECT_EQ(order.Slots(), Expected(table, true));
}

TEST(RowOrder, HostileNumbersSortAfterTheNumbersAsTexts) {
    // Texts too long or too large to be read as a number sort as texts after every number; a
    // minus sign, also before a currency sign, sorts a number below zero. Equal keys ("" and NULL,
    // "0" and "-0") keep their order both ways.
    const TRowTable table = Texts({"12.50", "-5", "1e308", "99999999999999999999", "1e3", "NaN", std::nullopt,
                                   "0", "-0", "1e12", "", "1000000000001", "-1e12", "inf",
                                   "-\xE2\x82\xAC"
                                   "7"});
    struct Case {
        bool descending;
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        {false, {6, 10, 12, 14, 1, 7, 8, 0, 4, 9, 11, 2, 3, 13, 5}},
        {true, {5, 13, 3, 2, 11, 9, 4, 0, 7, 8, 1, 14, 12, 6, 10}},
    };
    for (const Case& c : cases) {
        TRowOrder order(table);
        order.Sort({TRowOrder::Field{0, false, TSortKind::Number, c.descending}}, AllSlots(table));
        EXPECT_EQ(order.Slots(), c.slots) << (c.descending ? "descending" : "ascending");
        for (int32_t slot : AllSlots(table))
            EXPECT_EQ(order.Sequence()[static_cast<size_t>(order.Find(order.Sequence(), slot))], slot)
                << slot;
    }
}

TEST(RowOrder, ARowInsertedGoesAfterItsEqualKeys) {
    TRowTable table = Texts({"b", "a", "b"});
    TRowOrder order(table);
    order.Sort({TRowOrder::Field{0, false}}, AllSlots(table));
    table.rows.push_back(table.codec.Encode([](int) { return TRowValue{false, "b", 0}; }));
    EXPECT_EQ(order.Insert(3), 3u);
    EXPECT_EQ(order.Slots(), (std::vector<int32_t>{1, 0, 2, 3}));
    EXPECT_TRUE(order.Remove(0));
    EXPECT_FALSE(order.Remove(0));
    EXPECT_EQ(order.Slots(), (std::vector<int32_t>{1, 2, 3}));
}

TEST(RowOrder, EqualKeysKeepTheOrderTheyWerePlacedInAndEachRowIsFoundAmongThem) {
    TRowTable table = Texts({"b", "a", "b", "b"});
    TRowOrder order(table);
    order.Sort({TRowOrder::Field{0, false}}, AllSlots(table));
    auto setKey = [&](int32_t slot, const char* key) {
        table.rows[static_cast<size_t>(slot)] = table.codec.Encode([&](int) {
            return TRowValue{false, key, 0};
        });
    };
    // A row renamed into the run of "b" keeps its old slot, yet goes after the rows already there.
    ASSERT_TRUE(order.Remove(1));
    setKey(1, "b");
    order.Insert(1);
    table.rows.emplace_back();
    setKey(4, "b");
    order.Insert(4);
    // Removing from the middle of the run takes that row, not a twin.
    ASSERT_TRUE(order.Remove(3));
    EXPECT_EQ(order.Slots(), (std::vector<int32_t>{0, 2, 1, 4}));
    for (int32_t slot : {0, 2, 1, 4})
        EXPECT_EQ(order.Sequence()[static_cast<size_t>(order.Find(order.Sequence(), slot))], slot) << slot;
    EXPECT_EQ(order.Find(order.Sequence(), 3), -1);
}

} // namespace
