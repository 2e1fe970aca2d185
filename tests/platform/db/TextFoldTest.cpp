// Folding texts for finding and ordering, and reading the number a text holds.

#include "platform/db/TextFold.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFoldTest, FoldsCaseAndAccentsOfUtf8AndWindows1252) {
    const std::pair<const char*, const char*> cases[] = {
        {"ABC xyz", "abc xyz"},
        {"\xC3\x89t\xC3\xA9", "ete"}, // UTF-8 "Été"
        {"\xC9t\xE9", "ete"},         // Windows-1252 "Été"
        {"Stra\xC3\x9F"
         "e",
         "strasse"}, // ß
        {"\x8C"
         "uvre",
         "oeuvre"},                               // Windows-1252 Œ
        {"\xC5\xA0ipon", "sipon"},                // UTF-8 Š
        {"\xCE\x91\xCE\xB1", "\xCE\xB1\xCE\xB1"}, // Greek capital alpha made small
        {"caf\xC3", "cafa"},                      // a cut sequence: the byte as Windows-1252 "Ã"
        {"plain ascii, longer than eight bytes", "plain ascii, longer than eight bytes"},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(FoldText(text), folded) << text;
}

TEST(TextFoldTest, ReadsTheNumberATextHolds) {
    struct Case {
        const char* text;
        bool holds;
        double value;
    };
    const Case cases[] = {
        {"2015", true, 2015},
        {"NV", false, 0},
        {"", false, 0},
        {"$1,200.00", true, 1200},
        {"\xE2\x82\xAC"
         "12,50",
         true, 12.5},
        {"12.5 EUR", true, 12.5},
        {"1.250,75", true, 1250.75},
        {"1,250", true, 1250},
        {"-3", true, -3},
        {"about 8/10", true, 8},
        {"1,2,3", true, 123},
        {"9.", true, 9},
        // A sign before blanks and a currency sign; a hyphen inside a name is no sign.
        {"- 5", true, -5},
        {"-\xE2\x82\xAC"
         "5",
         true, -5},
        {"\xE2\x88\x92"
         "5",
         true, -5}, // U+2212 minus
        {"Saint-Estephe 5", true, 5},
        // Exponents read right; a number a double does not hold exactly, or beyond 10^12, is none.
        {"1e3", true, 1000},
        {"2.5E-3", true, 0.0025},
        {"12 EUR", true, 12},
        {"1e308", false, 0},
        {"1e12", true, 1e12},
        {"1000000000000.01", false, 0},
        {"-1000000000001", false, 0},
        {"99999999999999999999", false, 0},
        {"1234567890.12345", true, 1234567890.12345},
        {"1234567890.123456", false, 0},
        {"0.10000000000000000000", true, 0.1}, // trailing zeros are no digits
        {"000000000000000000042", true, 42},
        {"0.1", true, 0.1},
    };
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(NumberInText(c.text, value), c.holds) << c.text;
        if (c.holds) {
            EXPECT_EQ(value, c.value) << c.text; // exact: one rounding
        }
    }
}

} // namespace
