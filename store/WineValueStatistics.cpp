// The bottles on hand: their value by type, country and location, and the year their drinking
// window ends.

#include "platform/db/ClientDataSet.h"
#include "platform/db/TextFold.h"
#include "store/WineHistoryStatistics.h"
#include "store/WineStatisticsParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using namespace statistics;

namespace {

const char* const kTypes[] = {"White", "Red", "Rose", "Sparkling"};

// The bottles a cellar count holds; 0 for none, a negative count or no number.
double BottlesIn(std::string_view count) {
    double n = 0;
    if (!NumberInText(count, n) || !(n > 0))
        return 0;
    return std::min(std::floor(n), 1e12);
}

/// A value chart over `tally`: the names of most value first (at most `top` of them), the rest
/// as Other, no name as (none).
TStatisticsChart ValueChart(const char* title, const char* what, const char* column, const TNameTally& tally,
                            size_t top) {
    TStatisticsChart chart;
    chart.Title = title;
    chart.Headers = {what, "Value", "Bottles"};
    std::vector<const TNameTally::Entry*> named;
    const TNameTally::Entry* none = nullptr;
    for (const TNameTally::Entry& e : tally.entries)
        if (e.name.empty())
            none = &e;
        else
            named.push_back(&e);
    std::sort(named.begin(), named.end(), [](const auto* a, const auto* b) {
        if (a->value != b->value)
            return a->value > b->value;
        return a->count != b->count ? a->count > b->count : a->name < b->name;
    });
    std::vector<std::string> shown = {""};
    double restValue = 0;
    int64_t rest = 0;
    for (size_t i = 0; i < named.size(); ++i) {
        if (i < top) {
            shown.emplace_back(named[i]->name);
            chart.Rows.push_back({shown.back(),
                                  {named[i]->value, static_cast<double>(named[i]->count)},
                                  ValuePick(column, shown.back())});
        } else {
            restValue += named[i]->value;
            rest += named[i]->count;
        }
    }
    if (rest)
        chart.Rows.push_back({kOther, {restValue, static_cast<double>(rest)}, OtherPick(column, shown)});
    if (none && none->count)
        chart.Rows.push_back({kNone,
                              {none->value, static_cast<double>(none->count)},
                              KindPick(column, TStatisticsPick::TKind::Empty)});
    return chart;
}

} // namespace

void statistics::AddValueCharts(const TClientDataSet& cds, TWineStatistics& stats) {
    enum { kColour, kCountry, kLocation, kBottles, kValue, kPrice };
    const std::vector<const TField*> fields = {cds.FieldByName("COLOUR"),       cds.FieldByName("COUNTRY"),
                                               cds.FieldByName("Location"),     cds.FieldByName("Bottles"),
                                               cds.FieldByName("Bottle_Value"), cds.FieldByName("PRICE")};
    std::array<double, 5> typeValue{};
    std::array<int64_t, 5> typeBottles{};
    TNameTally countries, locations;
    int64_t unvalued = 0;
    cds.ForEachVisible(fields, [&](const TRowValue* v) {
        const double bottles = BottlesIn(TextOf(v[kBottles]));
        if (bottles <= 0)
            return;
        const std::optional<double> each = BottleValue(TextOf(v[kValue]), TextOf(v[kPrice]));
        const double value = each ? *each * bottles : 0;
        unvalued += !each;
        const std::string_view colour = TextOf(v[kColour]);
        size_t type = 4;
        for (size_t t = 0; t < 4; ++t)
            if (colour == kTypes[t])
                type = t;
        typeValue[type] += value;
        typeBottles[type] += static_cast<int64_t>(bottles);
        for (TNameTally* tally : {&countries, &locations}) {
            TNameTally::Entry& e = tally->Of(TextOf(v[tally == &countries ? kCountry : kLocation]));
            e.value += value;
            e.count += static_cast<int64_t>(bottles);
        }
    });
    const std::string note =
        unvalued
            ? std::to_string(unvalued) + " wines with bottles have no value or price that reads as a number."
            : "";

    TStatisticsChart byType;
    byType.Title = "Value by type";
    byType.Shape = TStatisticsChart::TShape::Pie;
    byType.Headers = {"Type", "Value", "Bottles"};
    for (size_t t = 0; t < 4; ++t)
        byType.Rows.push_back(
            {kTypes[t], {typeValue[t], static_cast<double>(typeBottles[t])}, ValuePick("COLOUR", kTypes[t])});
    byType.Rows.push_back({kOther,
                           {typeValue[4], static_cast<double>(typeBottles[4])},
                           OtherPick("COLOUR", std::vector<std::string>(kTypes, kTypes + 4))});
    byType.Note = note;
    stats.Charts.push_back(std::move(byType));

    stats.Charts.push_back(ValueChart("Value by country", "Country", "COUNTRY", countries, kTopCountries));
    stats.Charts.back().Note = note;
    stats.Charts.push_back(ValueChart("Value by location", "Location", "Location", locations, kTopCountries));
    stats.Charts.back().Note = note;
}

void statistics::AddDrinkWindowChart(const TClientDataSet& cds, TWineStatistics& stats) {
    enum { kBottles, kTo };
    const std::vector<const TField*> fields = {cds.FieldByName("Bottles"), cds.FieldByName("Drink_To")};
    struct TYear {
        int64_t bottles = 0, wines = 0;
    };
    std::vector<TYear> years(10000);
    TYear open;
    cds.ForEachVisible(fields, [&](const TRowValue* v) {
        const double bottles = BottlesIn(TextOf(v[kBottles]));
        if (bottles <= 0)
            return;
        double to = 0;
        const bool dated = NumberInText(TextOf(v[kTo]), to) && to >= 0 && to <= 9999 && to == std::trunc(to);
        TYear& y = dated ? years[static_cast<size_t>(to)] : open;
        y.bottles += static_cast<int64_t>(bottles);
        ++y.wines;
    });

    TStatisticsChart chart;
    chart.Title = "Bottles by end of drinking window";
    chart.Headers = {"Drink to", "Bottles", "Wines"};
    std::vector<int> found;
    for (int year = 0; year < 10000; ++year)
        if (years[static_cast<size_t>(year)].wines)
            found.push_back(year);
    // The years between show too, unless a year typed far off would make a hundred empty bars.
    if (!found.empty() && found.back() - found.front() <= 100) {
        const int first = found.front(), last = found.back();
        found.clear();
        for (int year = first; year <= last; ++year)
            found.push_back(year);
    }
    for (int year : found) {
        const TYear& y = years[static_cast<size_t>(year)];
        char label[8];
        std::snprintf(label, sizeof label, "%04d", year);
        chart.Rows.push_back({label,
                              {static_cast<double>(y.bottles), static_cast<double>(y.wines)},
                              ValuePick("Drink_To", label)});
    }
    if (open.wines)
        chart.Rows.push_back({kNone,
                              {static_cast<double>(open.bottles), static_cast<double>(open.wines)},
                              KindPick("Drink_To", TStatisticsPick::TKind::Empty)});
    stats.Charts.push_back(std::move(chart));
}
