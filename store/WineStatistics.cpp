#include "store/WineStatistics.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/RowCodec.h"
#include "platform/db/TextFold.h"
#include "store/WineDM.h"
#include "store/WineStatisticsParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

using namespace statistics;

const char* const kTypes[] = {"White", "Red", "Rose", "Sparkling"};
// A 4-digit year, or -1.
int VintageYear(std::string_view v) {
    if (v.size() != 4)
        return -1;
    int year = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return -1;
        year = year * 10 + (c - '0');
    }
    return year;
}

bool IsNonVintage(std::string_view v) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return v.size() == 2 && lower(v[0]) == 'n' && lower(v[1]) == 'v';
}

// 0 to 10, or -1.
int Rating(std::string_view v) {
    if (v.empty() || v.size() > 2)
        return -1;
    int r = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return -1;
        r = r * 10 + (c - '0');
    }
    return r <= 10 ? r : -1;
}

double Average(const TNameTally::Entry& e) {
    return e.rated ? static_cast<double>(e.ratingSum) / static_cast<double>(e.rated) : 0;
}

/// The top names of `tally` by count, and by average rating (rated wines only).
void AddTopCharts(std::vector<TStatisticsChart>& charts, const TNameTally& tally, const char* column,
                  const char* what, const char* plural) {
    std::vector<const TNameTally::Entry*> named;
    for (const TNameTally::Entry& e : tally.entries)
        if (!e.name.empty())
            named.push_back(&e);
    auto byCount = named;
    std::sort(byCount.begin(), byCount.end(), [](const auto* a, const auto* b) {
        return a->count != b->count ? a->count > b->count : a->name < b->name;
    });
    TStatisticsChart count;
    count.Title = std::string("Top ") + plural + " by count";
    count.Headers = {what, "Wines", "Average rating"};
    for (size_t i = 0; i < byCount.size() && i < static_cast<size_t>(kTopNames); ++i)
        count.Rows.push_back({std::string(byCount[i]->name),
                              {static_cast<double>(byCount[i]->count), Average(*byCount[i])},
                              ValuePick(column, std::string(byCount[i]->name))});
    charts.push_back(std::move(count));

    std::vector<const TNameTally::Entry*> rated;
    for (const auto* e : named)
        if (e->rated)
            rated.push_back(e);
    std::sort(rated.begin(), rated.end(), [](const auto* a, const auto* b) {
        // Compared as fractions, so that equal averages tie exactly.
        const int64_t l = a->ratingSum * b->rated, r = b->ratingSum * a->rated;
        if (l != r)
            return l > r;
        return a->rated != b->rated ? a->rated > b->rated : a->name < b->name;
    });
    TStatisticsChart rating;
    rating.Title = std::string("Top ") + plural + " by average rating";
    rating.Headers = {what, "Average rating", "Rated wines"};
    for (size_t i = 0; i < rated.size() && i < static_cast<size_t>(kTopNames); ++i)
        rating.Rows.push_back({std::string(rated[i]->name),
                               {Average(*rated[i]), static_cast<double>(rated[i]->rated)},
                               ValuePick(column, std::string(rated[i]->name))});
    charts.push_back(std::move(rating));
}

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string Number(double v) {
    // Formatted as a double throughout: a cast of a sum beyond 2^63 to an integer is undefined.
    char buf[400];
    std::snprintf(buf, sizeof buf, v == std::trunc(v) ? "%.0f" : "%.2f", v + 0.0);
    return buf;
}

} // namespace

std::optional<double> ReadPrice(std::string_view text) {
    // As the grid sorts the column, except that "1.500" is fifteen hundred here.
    double value = 0;
    if (!NumberInText(text, value, TLoneSeparator::BothGroup))
        return std::nullopt;
    return value;
}

const TStatisticsRow* TStatisticsChart::Find(std::string_view label) const {
    for (const TStatisticsRow& row : Rows)
        if (row.Label == label)
            return &row;
    return nullptr;
}

const TStatisticsChart* TWineStatistics::Find(std::string_view title) const {
    for (const TStatisticsChart& chart : Charts)
        if (chart.Title == title)
            return &chart;
    return nullptr;
}

std::string TWineStatistics::Csv(const std::function<std::string(const std::string&)>& label) const {
    std::string out;
    for (const TStatisticsChart& chart : Charts) {
        out += CsvField(chart.Title) + "\r\n";
        for (size_t i = 0; i < chart.Headers.size(); ++i)
            out += (i ? "," : "") + CsvField(chart.Headers[i]);
        out += "\r\n";
        for (const TStatisticsRow& row : chart.Rows) {
            out += CsvField(label ? label(row.Label) : row.Label);
            for (double v : row.Values)
                out += "," + Number(v);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void statistics::TWineTally::Add(const TRowValue* v, const TRowFacts& facts) {
    ++shown;
    ++types[facts.type];

    countries.Of(TextOf(v[cCountry])).count++;

    const std::string_view vintage = TextOf(v[cVintage]);
    if (vintage.empty())
        ++noVintage;
    else if (const int year = VintageYear(vintage); year >= 0)
        ++vintages[static_cast<size_t>(year)];
    else if (IsNonVintage(vintage))
        ++nonVintage;
    else
        ++oddVintage;

    const std::string_view ratingText = TextOf(v[cRating]);
    const int rating = Rating(ratingText);
    if (rating >= 0)
        ++ratings[static_cast<size_t>(rating)];
    else if (ratingText.empty())
        ++unrated;
    else
        ++oddRating;

    TNameTally::Entry& grape = grapes.Of(TextOf(v[cGrape]));
    TNameTally::Entry& region = regions.Of(TextOf(v[cRegion]));
    ++grape.count;
    ++region.count;
    if (rating >= 0) {
        ++grape.rated;
        grape.ratingSum += rating;
        ++region.rated;
        region.ratingSum += rating;
    }
}

void statistics::TWineTally::Charts(TWineStatistics& stats) const {
    stats.Shown = shown;
    auto count = [](int64_t n) { return std::vector<double>{static_cast<double>(n)}; };

    TStatisticsChart byType;
    byType.Title = "Wines by type";
    byType.Shape = TStatisticsChart::TShape::Pie;
    byType.Headers = {"Type", "Wines"};
    for (size_t t = 0; t < 4; ++t)
        byType.Rows.push_back({kTypes[t], count(types[t]), ValuePick("COLOUR", kTypes[t])});
    byType.Rows.push_back(
        {kOther, count(types[4]), OtherPick("COLOUR", std::vector<std::string>(kTypes, kTypes + 4))});
    stats.Charts.push_back(std::move(byType));

    TStatisticsChart byCountry;
    byCountry.Title = "Wines by country";
    byCountry.Headers = {"Country", "Wines"};
    {
        std::vector<const TNameTally::Entry*> named;
        int64_t none = 0;
        for (const TNameTally::Entry& e : countries.entries)
            if (e.name.empty())
                none = e.count;
            else
                named.push_back(&e);
        std::sort(named.begin(), named.end(), [](const auto* a, const auto* b) {
            return a->count != b->count ? a->count > b->count : a->name < b->name;
        });
        std::vector<std::string> shown = {""};
        int64_t rest = 0;
        for (size_t i = 0; i < named.size(); ++i) {
            if (i < static_cast<size_t>(kTopCountries)) {
                shown.emplace_back(named[i]->name);
                byCountry.Rows.push_back({std::string(named[i]->name), count(named[i]->count),
                                          ValuePick("COUNTRY", shown.back())});
            } else {
                rest += named[i]->count;
            }
        }
        if (rest)
            byCountry.Rows.push_back({kOther, count(rest), OtherPick("COUNTRY", shown)});
        if (none)
            byCountry.Rows.push_back(
                {kNone, count(none), KindPick("COUNTRY", TStatisticsPick::TKind::Empty)});
    }
    stats.Charts.push_back(std::move(byCountry));

    TStatisticsChart byVintage;
    byVintage.Title = "Wines by vintage";
    byVintage.Headers = {"Vintage", "Wines"};
    {
        std::vector<int> found;
        for (int year = 0; year < 10000; ++year)
            if (vintages[static_cast<size_t>(year)])
                found.push_back(year);
        std::vector<std::string> known = {"", "NV"};
        // A histogram shows the years between too, unless a typed-in year far off would make
        // a hundred empty bars.
        const bool fill = !found.empty() && found.back() - found.front() <= 100;
        std::vector<int> shownYears = found;
        if (fill) {
            shownYears.clear();
            for (int y = found.front(); y <= found.back(); ++y)
                shownYears.push_back(y);
        }
        for (int year : shownYears) {
            char label[8];
            std::snprintf(label, sizeof label, "%04d", year);
            known.emplace_back(label);
            byVintage.Rows.push_back(
                {label, count(vintages[static_cast<size_t>(year)]), ValuePick("VINTAGE", label)});
        }
        byVintage.Rows.push_back({"NV", count(nonVintage), ValuePick("VINTAGE", "NV")});
        byVintage.Rows.push_back(
            {kNone, count(noVintage), KindPick("VINTAGE", TStatisticsPick::TKind::Empty)});
        if (oddVintage)
            byVintage.Rows.push_back({kOther, count(oddVintage), OtherPick("VINTAGE", known)});
        if (oddVintage)
            byVintage.Note = std::to_string(oddVintage) + " vintages are neither a year nor NV.";
    }
    stats.Charts.push_back(std::move(byVintage));

    TStatisticsChart byRating;
    byRating.Title = "Wines by rating";
    byRating.Headers = {"Rating", "Wines"};
    {
        std::vector<std::string> known = {""};
        for (int r = 0; r <= 10; ++r) {
            known.push_back(std::to_string(r));
            byRating.Rows.push_back(
                {known.back(), count(ratings[static_cast<size_t>(r)]), ValuePick("RATING", known.back())});
        }
        byRating.Rows.push_back(
            {"Unrated", count(unrated), KindPick("RATING", TStatisticsPick::TKind::Empty)});
        if (oddRating)
            byRating.Rows.push_back({kOther, count(oddRating), OtherPick("RATING", known)});
    }
    stats.Charts.push_back(std::move(byRating));

    AddTopCharts(stats.Charts, grapes, "GRAPE", "Grape", "grapes");
    AddTopCharts(stats.Charts, regions, "REGION", "Region", "regions");
}

bool ShowPickedWines(TWineDataModule& dm, const TStatisticsPick& pick) {
    using K = TStatisticsPick::TKind;
    TWineFilter filter;
    const std::string& column = pick.Column;
    if (pick.Kind == K::Value) {
        const std::optional<double> number = ReadPrice(pick.Value);
        if (column == "COLOUR")
            filter.Types = {pick.Value};
        else if (column == "COUNTRY")
            filter.Countries = {pick.Value};
        else if (column == "GRAPE")
            filter.Grapes = {pick.Value};
        else if (column == "REGION")
            filter.Regions = {pick.Value};
        else if (column == "VINTAGE" && number)
            filter.VintageFrom = filter.VintageTo = number;
        else if (column == "RATING" && number)
            filter.RatingFrom = filter.RatingTo = number;
        else
            return false;
    } else if (pick.Kind == K::Range && column == "PURCHASED") {
        filter.PurchasedFrom = pick.FromDay;
        filter.PurchasedTo = pick.ToDay;
    } else if (pick.Kind == K::Range && column == "TASTEDATE") {
        filter.TastedFrom = pick.FromDay;
        filter.TastedTo = pick.ToDay;
    } else if (pick.Kind == K::Empty && column == "TASTEDATE") {
        filter.NeverTasted = true;
    } else {
        return false;
    }
    // The pick takes the place of the list's filter; the find box's words still apply.
    dm.FilterByType(wtNone);
    dm.SetWineFilter(filter);
    return true;
}
