// The case-folded text search on its own, at the edges of the value and of its pad blanks.

#include "platform/db/TextSearch.h"

#include <gtest/gtest.h>

namespace {

TEST(ContainsFolded, FindsTheTextInEitherCaseUpToThePadBlanks) {
    const struct {
        const char* value;
        const char* text;
        size_t padTo;
        bool found;
    } cases[] = {
        {"Chateau Margaux", "MARGAUX", 0, true},
        {"CHATEAU", "teau", 0, true},
        {"Chateau", "chateaux", 0, false},
        {"abc", "", 0, false},
        {"", "a", 0, false},
        {"Ros\xC3\xA9", "ROS\xC3\x89", 0, false},
        {"Ros\xC3\xA9", "ros\xC3\xA9", 0, true},
        {"[x]", "[X]", 0, true},
        {"@home", "`home", 0, false},
        {"Red", "red  ", 10, true},
        {"Red", "d       ", 10, true},
        {"Red", "d        ", 10, false},
        {"Red", "red ", 0, false},
        {"ab", "   ", 5, true},
        {"a b", "a b", 0, true},
        {"aab", "ab", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainsFolded(c.value, FoldAscii(c.text), c.padTo), c.found)
            << "'" << c.value << "' / '" << c.text << "' / " << c.padTo;
}

} // namespace
