#pragma once

#include "platform/core/SysUtils.h"

// What the statistics' two passes over the cache share: reading a row's texts and dates, and the
// picks a chart's rows offer the wine list.

#include "platform/core/DateTime.h"
#include "platform/db/RowCodec.h"
#include "store/WineStatistics.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TClientDataSet;
class TField;

namespace statistics {

inline const char* const kOther = "Other";
inline const char* const kNone = "(none)";

inline std::string_view TextOf(const TRowValue& v) {
    return v.isNull ? std::string_view() : Trimmed(v.text);
}

/// Year and month of a day number (days since 30 December 1899), by the civil calendar.
inline void YearMonth(int32_t day, int& year, int& month) {
    // Days since 1 March 0000 of the proleptic Gregorian calendar (day 0 is 30 December 1899).
    const int64_t z = static_cast<int64_t>(day) + 693899;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

inline int32_t DayOf(int year, int month, int day) {
    return static_cast<int32_t>(EncodeDate(year, month, day));
}

/// The months a monthly chart counts: kTastingMonths of them, up to the month of `today`.
struct TMonthWindow {
    int First = 0; ///< year * 12 + month - 1 of the first month
    int32_t FromDay = 0, ToDay = 0;

    explicit TMonthWindow(TDateTime today) {
        int year = 0, month = 0;
        YearMonth(static_cast<int32_t>(DateOf(today)), year, month);
        First = year * 12 + (month - 1) - (kTastingMonths - 1);
        FromDay = DayOf(First / 12, First % 12 + 1, 1);
        ToDay = DayOf(year + (month == 12), month % 12 + 1, 1) - 1;
    }
    /// The month's place in the window, 0 to kTastingMonths - 1, or -1 outside it.
    int Of(int32_t day) const {
        if (day < FromDay || day > ToDay)
            return -1;
        int year = 0, month = 0;
        YearMonth(day, year, month);
        return year * 12 + month - 1 - First;
    }
};

inline TStatisticsPick ValuePick(const char* column, std::string value) {
    TStatisticsPick pick;
    pick.Column = column;
    pick.Value = std::move(value);
    return pick;
}

inline TStatisticsPick KindPick(const char* column, TStatisticsPick::TKind kind) {
    TStatisticsPick pick;
    pick.Column = column;
    pick.Kind = kind;
    return pick;
}

inline TStatisticsPick RangePick(const char* column, int32_t from, int32_t to) {
    TStatisticsPick pick = KindPick(column, TStatisticsPick::TKind::Range);
    pick.FromDay = from;
    pick.ToDay = to;
    return pick;
}

inline TStatisticsPick OtherPick(const char* column, std::vector<std::string> except) {
    TStatisticsPick pick = KindPick(column, TStatisticsPick::TKind::Other);
    pick.Except = std::move(except);
    return pick;
}

/// Counts per distinct text, keyed by views into the rows while the pass lasts.
struct TNameTally {
    struct Entry {
        std::string_view name;
        int64_t count = 0;
        int64_t rated = 0;
        int64_t ratingSum = 0;
        double value = 0;
    };
    std::unordered_map<std::string_view, uint32_t> index;
    std::vector<Entry> entries;
    std::string_view lastName;
    uint32_t last = UINT32_MAX;

    Entry& Of(std::string_view name) {
        // Neighbouring rows often share a value; skipping the hash then is cheap and common.
        if (last != UINT32_MAX && name == lastName)
            return entries[last];
        auto [it, added] = index.try_emplace(name, static_cast<uint32_t>(entries.size()));
        if (added)
            entries.push_back(Entry{name});
        last = it->second;
        lastName = name;
        return entries[last];
    }
};

/// The columns of the cache the statistics read in their one pass, in this order.
enum TColumn : size_t {
    cColour,
    cCountry,
    cVintage,
    cRating,
    cGrape,
    cRegion, // WINES
    cId,
    cPurchased,
    cPrice,
    cTasted, // WINES, beside the history
    cBottles,
    cLocation,
    cValue,
    cDrinkTo, // CELLAR
    cColumns
};
std::vector<const TField*> PassFields(const TClientDataSet& cds);

/// What more than one tally needs of a row, worked out once.
struct TRowFacts {
    size_t type = 4;     ///< the place of the wine's type among the four, 4 for any other
    int64_t bottles = 0; ///< on hand; 0 for none, a negative count or no number
};
TRowFacts FactsOf(const TRowValue* v);

/// The charts of WINES alone: by type, country, vintage and rating, then the top grapes and
/// regions; Shown too.
struct TWineTally {
    void Add(const TRowValue* v, const TRowFacts& facts);
    void Charts(TWineStatistics& stats) const;

    int64_t shown = 0;
    std::array<int64_t, 5> types{};
    TNameTally countries, grapes, regions;
    // By year, 0 to 9999: what a four-digit vintage and a database date can hold.
    std::vector<int64_t> vintages = std::vector<int64_t>(10000);
    int64_t nonVintage = 0, noVintage = 0, oddVintage = 0;
    std::array<int64_t, 11> ratings{};
    int64_t unrated = 0, oddRating = 0;
};
/// Where the purchases and tastings charts go among them.
inline constexpr size_t kHistoryChartsAt = 4;

/// The value of the bottles on hand by type, country and location, and the bottles by the last
/// year of their drinking window.
struct TValueTally {
    void Add(const TRowValue* v, const TRowFacts& facts);
    void Charts(TWineStatistics& stats) const;

    std::array<double, 5> typeValue{};
    std::array<int64_t, 5> typeBottles{};
    TNameTally countries, locations;
    int64_t unvalued = 0;
    struct TYear {
        int64_t bottles = 0, wines = 0;
    };
    std::vector<TYear> years = std::vector<TYear>(10000);
    TYear open;
};

} // namespace statistics
