#pragma once

// Made-up wines for filling a test database: varied, plausible, and the same for the same seed on
// every machine (no standard-library distributions, whose results differ between libraries).

#include <cstdint>
#include <string>
#include <vector>

/// One column's value of a generated wine.
struct TWineValue {
    bool IsNull = true;
    std::string Text; ///< text and text BLOB columns
    int Days = 0;     ///< date columns: whole days since 30 December 1899
};

class TWineGenerator {
public:
    explicit TWineGenerator(uint64_t seed);

    /// The next wine: one value per column of WinesColumns(), in that order. Valid until the next call.
    const std::vector<TWineValue>& Next();

private:
    uint64_t Random();
    int Below(int n);
    bool Chance(int percent);
    template <class T, size_t N> const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

    void SetText(int column, std::string text);
    void SetDate(int column, int days);
    std::string Guid();
    std::string Notes(const char* colour, const char* lineBreak);

    uint64_t m_state;
    std::vector<TWineValue> m_row;
};
