// The filter's value codes on their own: rows coded as they are loaded, past one byte of codes.

#include "platform/db/RowFilter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(RowFilter, CodesMadeWhileLoadingHoldPastTwoHundredAndFiftyFiveValues) {
    TRowTable table;
    table.codec = TRowCodec({false, true});
    TRowFilter filter(table);
    filter.CodeField(0);
    for (int i = 0; i < 600; ++i) {
        const std::string text = "v" + std::to_string(i % 300) + (i % 2 ? "   " : "");
        table.rows.push_back(table.codec.Encode([&](int f) {
            return f == 0 ? (i % 300 == 7 ? TRowValue{} : TRowValue{false, text, 0})
                          : TRowValue{false, {}, i};
        }));
        filter.Recode(static_cast<int32_t>(i));
    }
    for (const int value : {0, 3, 299}) {
        filter.Set(0, "v" + std::to_string(value));
        filter.Prepare();
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(filter.Passes(i), i % 300 == value) << value << " at " << i;
    }
    // A date field compares as its text.
    filter.Set(1, "1900-01-01");
    filter.Prepare();
    EXPECT_TRUE(filter.Passes(2));
    EXPECT_FALSE(filter.Passes(3));
}

} // namespace
