#pragma once

// Made-up wines for filling a test database: varied, plausible, and the same for the same seed on
// every machine (no standard-library distributions, whose results differ between libraries).

#include "store/WineHistory.h"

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
    /// The next wine with `tastings` tastings and `movements` bottle movements, dated in the five
    /// years up to `today` (whole days since 30 December 1899) and kept in History(), oldest first,
    /// with keys of their own. The first movement brings bottles in and none takes the count below 0;
    /// some tastings come from a bottle drunk. The wine's columns show its history as the journal
    /// keeps them: the latest tasting's date, rating and sheet, the latest purchase's date, price and
    /// supplier. Without movements its history is only tastings; without either it is Next()'s wine.
    const std::vector<TWineValue>& Next(int tastings, int movements, int today);
    /// The history of the wine Next(tastings, movements, today) made last.
    const TWineHistory& History() const { return m_history; }
    /// The bottles on hand after History()'s movements: their sum.
    int Bottles() const { return m_bottles; }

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
    std::string PriceText();
    void MakeMovements(int count, int first, int today);
    void MakeTastings(int count, int first, int today, const TSketch& wine);
    void ShowHistoryInRow();

    uint64_t m_state;
    uint64_t m_keySource, m_keys = 0;
    std::vector<TWineValue> m_row;
    TWineHistory m_history;
    int m_bottles = 0;
};

/// How many of `rows` rows each of `wines` wines gets: each row goes to a wine drawn at random, so
/// most wines get about the mean, some none and a few many; the counts add up to `rows`. The same
/// for the same seed.
std::vector<uint32_t> SpreadOver(uint64_t rows, uint64_t wines, uint64_t seed);
