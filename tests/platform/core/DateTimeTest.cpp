// Date-times count days from 30 December 1899; the same dates must give the same numbers on every
// system the program runs on, from the first day of the calendar to the last.

#include "platform/core/DateTime.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char* Name;
    int Year, Month, Day;
    double Days;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.Name;
}

class DateTimeTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTimeTest, EncodesAndDecodesTheDay) {
    const DateCase& c = GetParam();
    EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Days);
    int y = 0, m = 0, d = 0;
    DecodeDate(c.Days, y, m, d);
    EXPECT_EQ(y, c.Year);
    EXPECT_EQ(m, c.Month);
    EXPECT_EQ(d, c.Day);
    // The time of day belongs to the same day, before and after the zero alike.
    DecodeDate(c.Days + (c.Days < 0 ? -0.75 : 0.75), y, m, d);
    EXPECT_EQ(d, c.Day);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateTimeTest,
    ::testing::Values(DateCase{"Zero", 1899, 12, 30, 0}, DateCase{"DayBefore", 1899, 12, 29, -1},
                      DateCase{"Year1900", 1900, 1, 1, 2}, DateCase{"NoLeapDayIn1900", 1900, 3, 1, 61},
                      DateCase{"LeapDay2000", 2000, 2, 29, 36585},
                      DateCase{"AfterLeapDay2000", 2000, 3, 1, 36586},
                      DateCase{"LeapDay2024", 2024, 2, 29, 45351},
                      DateCase{"NoLeapDayIn2100", 2100, 3, 1, 73110}, DateCase{"FirstDay", 1, 1, 1, -693593},
                      DateCase{"LastDay", 9999, 12, 31, 2958465}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DateTest, TodayIsAWholeDayNearTheClock) {
    const TDateTime today = Date();
    EXPECT_EQ(today, DateOf(today));
    // Local time is at most 14 hours from UTC: within a day of the clock's own day count.
    const double utcDays = static_cast<double>(std::time(nullptr)) / 86400.0 + EncodeDate(1970, 1, 1);
    EXPECT_NEAR(today, utcDays, 1.0);
}

} // namespace
