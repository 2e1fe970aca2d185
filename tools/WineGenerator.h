#pragma once

// Made-up wines for filling a test database: varied, plausible, and the same for the same seed on
// every machine (no standard-library distributions, whose results differ between libraries).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// One column's value of a generated wine.
struct TWineValue {
    bool IsNull = true;
    std::string Text; ///< text and text BLOB columns
    int Days = 0;     ///< date columns: whole days since 30 December 1899
};

struct TWineField;

/// Fills every field of WINES, found in the field table: the fields it knows with plausible values
/// that go together (a Chablis is white, tasted after it was bought), any other by its kind.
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

    // What one wine's fields share.
    struct TSketch {
        const char *Colour = "", *Grape = "", *Region = "", *Country = "";
        std::string Vineyard, Name;
        int PurchasedYear = 0, Purchased = 0;
    };
    static const std::vector<const TWineField*>& Fields();
    void Fill(size_t column, const TWineField& field, const TSketch& wine);
    void FillByKind(size_t column, const TWineField& field, const TSketch& wine);
    void SetText(size_t column, std::string text);
    void SetDate(size_t column, int days);
    std::string Guid();
    std::string Notes(const char* colour, const char* lineBreak);

    uint64_t m_state;
    std::vector<TWineValue> m_row;
};
