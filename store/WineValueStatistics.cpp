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

TRowFacts statistics::FactsOf(const TRowValue* v) {
    TRowFacts facts;
    const std::string_view colour = TextOf(v[cColour]);
    for (size_t t = 0; t < 4; ++t)
        if (colour == kTypes[t])
            facts.type = t;
    // The cache holds the count as the digits of an INTEGER; anything else is read as a number.
    const std::string_view count = TextOf(v[cBottles]);
    if (count.empty())
        return facts;
    int64_t n = 0;
    bool digits = count.size() <= 12;
    for (size_t i = 0; digits && i < count.size(); ++i) {
        digits = count[i] >= '0' && count[i] <= '9';
        n = n * 10 + (count[i] - '0');
    }
    double number = 0;
    if (!digits)
        n = NumberInText(count, number) && number >= 1 ? static_cast<int64_t>(std::min(number, 1e12)) : 0;
    facts.bottles = n;
    return facts;
}

void statistics::TValueTally::Add(const TRowValue* v, const TRowFacts& facts) {
    if (facts.bottles <= 0)
        return;
    const auto bottles = static_cast<double>(facts.bottles);
    const std::optional<double> each = BottleValue(TextOf(v[cValue]), TextOf(v[cPrice]));
    const double value = each ? *each * bottles : 0;
    unvalued += !each;
    typeValue[facts.type] += value;
    typeBottles[facts.type] += facts.bottles;
    TNameTally::Entry& country = countries.Of(TextOf(v[cCountry]));
    country.value += value;
    country.count += facts.bottles;
    TNameTally::Entry& location = locations.Of(TextOf(v[cLocation]));
    location.value += value;
    location.count += facts.bottles;

    double to = 0;
    const bool dated = NumberInText(TextOf(v[cDrinkTo]), to) && to >= 0 && to <= 9999 && to == std::trunc(to);
    TYear& y = dated ? years[static_cast<size_t>(to)] : open;
    y.bottles += facts.bottles;
    ++y.wines;
}

void statistics::TValueTally::Charts(TWineStatistics& stats) const {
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
