// The compact row form and date texts on their own.

#include "platform/db/RowCodec.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Cell {
    bool isNull;
    std::string text;
    int32_t days;
};

TEST(RowCodec, EveryValueComesBackAsItWentIn) {
    // Lengths around the varint's byte boundaries, NULL against empty, dates at the int32 ends.
    const TRowCodec codec({false, true, false, false, true, false, false});
    const std::vector<Cell> cells = {{false, "", 0},
                                     {false, "", INT32_MIN},
                                     {true, "", 0},
                                     {false, std::string(127, 'a'), 0},
                                     {false, "", INT32_MAX},
                                     {false, std::string(128, 'b'), 0},
                                     {false, std::string(16384, 'c') + '\0' + "x", 0}};
    const TRowBytes row = codec.Encode([&](int f) {
        const Cell& c = cells[static_cast<size_t>(f)];
        return TRowValue{c.isNull, c.text, c.days};
    });
    for (int f = 0; f < codec.FieldCount(); ++f) {
        const Cell& c = cells[static_cast<size_t>(f)];
        const TRowValue v = codec.Value(row.get(), f);
        EXPECT_EQ(v.isNull, c.isNull) << f;
        if (codec.IsDate(f))
            EXPECT_EQ(v.days, c.days) << f;
        else
            EXPECT_EQ(v.text, c.text) << f;
    }
    int walked = 0;
    codec.ForEach(row.get(), [&](int f, const TRowValue& v) {
        EXPECT_EQ(f, walked++);
        EXPECT_EQ(v.isNull, cells[static_cast<size_t>(f)].isNull);
    });
    EXPECT_EQ(walked, codec.FieldCount());
}

TEST(DateText, WritesAndReadsTheFourDigitForm) {
    const struct {
        int32_t days;
        const char* text;
    } cases[] = {{0, "1899-12-30"},
                 {-1, "1899-12-29"},
                 {39679, "2008-08-19"},
                 {-693593, "0001-01-01"},
                 {2958465, "9999-12-31"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TDateText(c.days).View(), c.text);
        int32_t days = 0;
        ASSERT_TRUE(ParseDateText(std::string(" ") + c.text + " ", days)) << c.text;
        EXPECT_EQ(days, c.days) << c.text;
    }
    for (const char* bad : {"2008-02-30", "2008-13-01", "2008-08-19x", "19.08.2008", ""}) {
        int32_t days = 0;
        EXPECT_FALSE(ParseDateText(bad, days)) << bad;
    }
}

TEST(ComparePadded, ComparesAsBlankPaddedBytes) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"al", "al  ", 0}, {"al", "al\x01", 1}, {"al", "al b", -1},
                 {"B", "a", -1},    {"", " ", 0},        {"a\xE9", "az", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComparePadded(c.a, c.b), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(ComparePadded(c.b, c.a), -c.sign) << c.b << " / " << c.a;
    }
}

} // namespace
