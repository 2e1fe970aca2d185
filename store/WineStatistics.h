#pragma once

// The cellar as a whole: how many wines of each type, country, vintage and rating, what was bought
// and spent per year, what was tasted and drunk lately, the grapes and regions that come up most and
// rate best, the value of the bottles on hand and when their windows close. Counted over the rows the
// grid shows, in passes over the cache (the history beside it: store/WineHistoryStatistics.h).

#include "platform/core/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TClientDataSet;
class TWineDataModule;

/// What a click on a bar, slice or table row of the statistics asks the wine list to show.
struct TStatisticsPick {
    enum class TKind {
        Value, ///< the column holds Value
        Empty, ///< the column is empty
        Other, ///< the column holds a value, none of Except
        Range, ///< a date column from FromDay to ToDay, both included
    };
    std::string Column; ///< the column's name in WINES
    TKind Kind = TKind::Value;
    std::string Value;
    std::vector<std::string> Except;
    int32_t FromDay = 0; ///< day numbers (whole days of TDateTime)
    int32_t ToDay = 0;

    bool operator==(const TStatisticsPick&) const = default;
};

/// One line of a chart's figures: its label (bytes as the journal holds them), its numbers in the
/// order of the chart's headers after the first, and what clicking it shows.
struct TStatisticsRow {
    std::string Label;
    std::vector<double> Values;
    std::optional<TStatisticsPick> Pick;
};

/// One chart and the table beside it.
struct TStatisticsChart {
    enum class TShape { Pie, Bars };
    std::string Title;
    TShape Shape = TShape::Bars;
    /// The first names the label column; the chart draws the first value column.
    std::vector<std::string> Headers;
    std::vector<TStatisticsRow> Rows;
    /// What the figures leave out or could not read, for the user; may be empty.
    std::string Note;

    /// The row labelled `label`, nullptr when none.
    const TStatisticsRow* Find(std::string_view label) const;
};

/// Every chart of the statistics window, over the wines the grid shows.
struct TWineStatistics {
    int64_t Shown = 0; ///< wines counted: the rows the grid shows
    int64_t Total = 0; ///< wines in the journal
    /// By type, country, vintage, rating; purchases and spend per year; tastings per month; top
    /// grapes and regions by count and by average rating; bottles drunk per month; value by type,
    /// country and location; bottles by the end of their drinking window; in that order.
    std::vector<TStatisticsChart> Charts;

    /// The chart titled `title`, nullptr when none.
    const TStatisticsChart* Find(std::string_view title) const;
    /// Every chart's figures as CSV text: a line with the chart's title, its headers, its rows,
    /// then an empty line. `label`, when given, turns each row's label into the text written.
    std::string Csv(const std::function<std::string(const std::string&)>& label = {}) const;
};

/// Counts the visible rows of `cds` (the journal's cache, open) from WINES and CELLAR alone, as in
/// a journal without history. Tastings are counted over the 36 months up to the month of `today`.
TWineStatistics ComputeWineStatistics(const TClientDataSet& cds, TDateTime today);

/// The number a price text holds ("€12,50", "12.50 EUR", "1.234,56", "$1,299", "-5"), read as
/// NumberInText reads it, sign included; nothing when it holds none, or one too long or too large
/// to be a price ("99999999999999999999", "1e308").
std::optional<double> ReadPrice(std::string_view text);

/// How many of the top values the country, grape and region charts show.
inline constexpr int kTopCountries = 12;
inline constexpr int kTopNames = 10;
/// How many months back the tastings and drinking charts reach, this month included.
inline constexpr int kTastingMonths = 36;

/// Makes the wine list show the wines of `pick` through the wine filter, in place of the type and
/// wine filters it had; false, with the list unchanged, when that filter cannot express the pick
/// (an empty value other than "never tasted", "Other", a vintage such as "NV").
bool ShowPickedWines(TWineDataModule& dm, const TStatisticsPick& pick);
