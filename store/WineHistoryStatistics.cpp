#include "store/WineHistoryStatistics.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbCursor.h"
#include "platform/db/FbIndex.h"
#include "platform/db/FbStatement.h"
#include "platform/db/TextFold.h"
#include "store/WineDM.h"
#include "store/WineHistory.h"
#include "store/WineStatisticsParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace statistics;

namespace {

constexpr size_t kBlockBytes = 1 << 20;

// A whole number an aggregate gave as text.
int64_t WholeOf(const TColumnValue& v) {
    if (v.IsNull)
        return 0;
    int64_t n = 0;
    bool negative = false;
    for (char c : Trimmed(v.Text)) {
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

std::string Quoted(const char* name) {
    return QuoteIdentifier(name);
}

// year * 12 + month - 1 of a date column, as SQL.
std::string MonthOf(const char* column) {
    const std::string c = Quoted(column);
    return "EXTRACT(YEAR FROM " + c + ") * 12 + EXTRACT(MONTH FROM " + c + ") - 1";
}

bool HasColumns(FbAttachment& att, FbTransaction& tra, const char* table,
                std::initializer_list<const char*> columns) {
    for (const char* column : columns)
        if (!FbHasColumn(att, tra, table, column))
            return false;
    return true;
}

struct TYearFigures {
    int64_t bottles = 0;
    double spend = 0;
    int64_t unread = 0;
    int64_t wines = 0;     ///< wines bought in the year
    int64_t purchased = 0; ///< wines whose PURCHASED lies in it (what the list's filter shows)
};

std::string MonthLabel(int index) {
    char label[16];
    std::snprintf(label, sizeof label, "%04d-%02d", index / 12, index % 12 + 1);
    return label;
}

} // namespace

uint32_t TStatisticsHistory::Intern(std::string_view id) {
    // The aggregates give a wine's rows one after the other: the hash is skipped for all but its first.
    if (m_last != UINT32_MAX && id == m_lastId)
        return m_last;
    if (auto it = m_ids.find(id); it != m_ids.end()) {
        m_last = it->second;
        m_lastId = it->first;
        return m_last;
    }
    if (m_blockLeft < id.size()) {
        m_blocks.push_back(std::make_unique<char[]>(std::max(kBlockBytes, id.size())));
        m_blockLeft = std::max(kBlockBytes, id.size());
        m_blockUsed = 0;
    }
    char* at = m_blocks.back().get() + m_blockUsed;
    if (!id.empty())
        std::memcpy(at, id.data(), id.size());
    m_blockUsed += id.size();
    m_blockLeft -= id.size();
    const std::string_view kept(at, id.size());
    m_last = static_cast<uint32_t>(m_ids.size());
    m_ids.emplace(kept, m_last);
    m_lastId = kept;
    return m_last;
}

uint32_t TStatisticsHistory::WineOf(std::string_view id) const {
    auto it = m_ids.find(id);
    return it == m_ids.end() ? UINT32_MAX : it->second;
}

template <class T>
void TStatisticsHistory::Group(std::vector<T>& entries, std::vector<uint32_t>& starts, uint32_t wines) {
    // A counting sort: stable, and linear in the rows.
    starts.assign(static_cast<size_t>(wines) + 1, 0);
    for (const T& e : entries)
        ++starts[e.Wine + 1];
    for (size_t w = 1; w < starts.size(); ++w)
        starts[w] += starts[w - 1];
    const bool grouped = std::is_sorted(entries.begin(), entries.end(),
                                        [](const T& a, const T& b) { return a.Wine < b.Wine; });
    if (grouped)
        return;
    std::vector<T> sorted(entries.size());
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const T& e : entries)
        sorted[next[e.Wine]++] = e;
    entries.swap(sorted);
}

template <class T>
static std::pair<const T*, const T*> Range(const std::vector<T>& entries, const std::vector<uint32_t>& starts,
                                           uint32_t wine) {
    if (static_cast<size_t>(wine) + 1 >= starts.size())
        return {nullptr, nullptr};
    return {entries.data() + starts[wine], entries.data() + starts[wine + 1]};
}

std::pair<const TStatisticsHistory::TMonthCount*, const TStatisticsHistory::TMonthCount*>
TStatisticsHistory::Tastings(uint32_t wine) const {
    return Range(m_tasted, m_tastedStarts, wine);
}

std::pair<const TStatisticsHistory::TMonthCount*, const TStatisticsHistory::TMonthCount*>
TStatisticsHistory::Drunk(uint32_t wine) const {
    return Range(m_drunk, m_drunkStarts, wine);
}

std::pair<const TStatisticsHistory::TBought*, const TStatisticsHistory::TBought*>
TStatisticsHistory::Bought(uint32_t wine) const {
    return Range(m_bought, m_boughtStarts, wine);
}

TStatisticsHistory TStatisticsHistory::Read(FbAttachment& att, FbTransaction& tra, TDateTime today) {
    TStatisticsHistory h;
    h.m_read = true;
    const TMonthWindow window(today);
    const std::string wineId = Quoted("WINE_ID");
    h.m_tastings = HasColumns(att, tra, "TASTINGS", {"WINE_ID", "TASTED"});
    h.m_movements = HasColumns(att, tra, "CELLAR_LOG", {"WINE_ID", "MOVED", "BOTTLES", "KIND", "PRICE"});

    // Grouped by wine and month in the database, so that what crosses over is one row per wine
    // and month, not one per tasting.
    auto readMonths = [&](const std::string& sql, const char* kind, std::vector<TMonthCount>& out,
                          bool negate) {
        FbStatement statement(att, tra, sql);
        int p = 0;
        if (kind)
            statement.SetText(p++, kind);
        statement.SetDate(p++, window.FromDay);
        statement.SetDate(p++, window.ToDay);
        auto cursor = statement.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            const int month = static_cast<int>(WholeOf(v[1])) - window.First;
            if (v[0].IsNull || month < 0 || month >= kTastingMonths)
                continue;
            const int64_t n = WholeOf(v[2]);
            out.push_back({h.Intern(Trimmed(v[0].Text)), month, negate ? -n : n});
        }
    };
    if (h.m_tastings) {
        const std::string month = MonthOf("TASTED");
        readMonths("SELECT " + wineId + ", CAST(" + month +
                       " AS VARCHAR(12)), CAST(COUNT(*) AS VARCHAR(20)) FROM " + Quoted("TASTINGS") +
                       " WHERE " + Quoted("TASTED") + " BETWEEN ? AND ? GROUP BY " + wineId + ", " + month,
                   nullptr, h.m_tasted, false);
    }
    if (h.m_movements) {
        const std::string month = MonthOf("MOVED");
        readMonths("SELECT " + wineId + ", CAST(" + month + " AS VARCHAR(12)), CAST(SUM(" +
                       Quoted("BOTTLES") + ") AS VARCHAR(20)) FROM " + Quoted("CELLAR_LOG") + " WHERE " +
                       Quoted("KIND") + " = ? AND " + Quoted("MOVED") + " BETWEEN ? AND ? GROUP BY " +
                       wineId + ", " + month,
                   kDrunk, h.m_drunk, true);

        // Per wine, year and price: a price is a text only ReadPrice reads.
        const std::string year = "EXTRACT(YEAR FROM " + Quoted("MOVED") + ")";
        FbStatement statement(att, tra,
                              "SELECT " + wineId + ", CAST(" + year + " AS VARCHAR(6)), " + Quoted("PRICE") +
                                  ", CAST(SUM(" + Quoted("BOTTLES") + ") AS VARCHAR(20)) FROM " +
                                  Quoted("CELLAR_LOG") + " WHERE " + Quoted("KIND") + " = ? GROUP BY " +
                                  wineId + ", " + year + ", " + Quoted("PRICE"));
        statement.SetText(0, kBought);
        auto cursor = statement.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            if (v[0].IsNull)
                continue;
            TBought b{h.Intern(Trimmed(v[0].Text)), v[1].IsNull ? -1 : static_cast<int>(WholeOf(v[1])),
                      WholeOf(v[3]), 0, false};
            if (b.Year < 0 || b.Year > 9999)
                b.Year = -1;
            const std::string_view price = v[2].IsNull ? std::string_view() : Trimmed(v[2].Text);
            if (!price.empty()) {
                if (const std::optional<double> each = ReadPrice(price))
                    b.Spend = *each * static_cast<double>(b.Bottles);
                else
                    b.PriceUnread = true;
            }
            h.m_bought.push_back(b);
        }
    }
    Group(h.m_tasted, h.m_tastedStarts, h.Wines());
    Group(h.m_drunk, h.m_drunkStarts, h.Wines());
    Group(h.m_bought, h.m_boughtStarts, h.Wines());
    return h;
}

std::optional<double> BottleValue(std::string_view cellarValue, std::string_view price) {
    if (std::optional<double> value = ReadPrice(cellarValue))
        return value;
    return ReadPrice(price);
}

TWineStatistics ComputeWineStatistics(const TClientDataSet& cds, TDateTime today) {
    return ComputeWineStatistics(cds, today, TStatisticsHistory{});
}

TWineStatistics ComputeWineStatistics(const TClientDataSet& cds, TDateTime today,
                                      const TStatisticsHistory& history) {
    TWineStatistics stats;
    if (!cds.Active())
        return stats;
    CountWineCharts(cds, stats);

    enum { kId, kPurchased, kPrice, kTasted, kBottles };
    const std::vector<const TField*> fields = {cds.FieldByName("ID"), cds.FieldByName("PURCHASED"),
                                               cds.FieldByName("PRICE"), cds.FieldByName("TASTEDATE"),
                                               cds.FieldByName("Bottles")};
    const TMonthWindow window(today);
    std::vector<TYearFigures> years(10000);
    TYearFigures undated;
    int64_t unreadPrices = 0;
    std::array<int64_t, kTastingMonths> tastings{}, lastTasted{}, drunk{};
    // A wine ID twice in the list (an identical wine kept beside it) counts its history once.
    std::vector<bool> counted(history.Wines());

    cds.ForEachVisible(fields, [&](const TRowValue* v) {
        const uint32_t wine = history.WineOf(TextOf(v[kId]));
        const bool first = wine != UINT32_MAX && !counted[wine];
        if (first)
            counted[wine] = true;

        const int tastedMonth = v[kTasted].isNull ? -1 : window.Of(v[kTasted].days);
        bool tastingStands = false; // a tasting of TASTINGS stands for the WINES date
        if (wine != UINT32_MAX) {
            for (auto [t, end] = history.Tastings(wine); t != end; ++t) {
                if (first)
                    tastings[static_cast<size_t>(t->Month)] += t->Count;
                tastingStands = tastingStands || t->Month == tastedMonth;
            }
            if (first)
                for (auto [d, end] = history.Drunk(wine); d != end; ++d)
                    drunk[static_cast<size_t>(d->Month)] += d->Count;
        }
        if (tastedMonth >= 0) {
            ++lastTasted[static_cast<size_t>(tastedMonth)];
            if (!tastingStands)
                ++tastings[static_cast<size_t>(tastedMonth)];
        }

        int purchasedYear = -1;
        if (!v[kPurchased].isNull) {
            int month = 0;
            YearMonth(v[kPurchased].days, purchasedYear, month);
            purchasedYear = std::clamp(purchasedYear, 0, 9999);
            ++years[static_cast<size_t>(purchasedYear)].purchased;
        }
        const auto [b, bEnd] = wine != UINT32_MAX ? history.Bought(wine) : decltype(history.Bought(0)){};
        if (b != bEnd) {
            if (!first)
                return;
            int lastYear = -2;
            for (auto e = b; e != bEnd; ++e) {
                TYearFigures& y = e->Year < 0 ? undated : years[static_cast<size_t>(e->Year)];
                y.bottles += e->Bottles;
                y.spend += e->Spend;
                y.unread += e->PriceUnread;
                if (e->Year != lastYear)
                    ++y.wines;
                lastYear = e->Year;
            }
            return;
        }
        // The purchase WINES shows, as the first movement of the wine will record it: the
        // bottles on hand, at least the one bought.
        const std::string_view price = TextOf(v[kPrice]);
        double onHand = 0;
        if (!NumberInText(TextOf(v[kBottles]), onHand) || !(onHand >= 1))
            onHand = 1;
        onHand = std::min(std::floor(onHand), 1e9);
        const std::optional<double> each = price.empty() ? std::nullopt : ReadPrice(price);
        if (purchasedYear < 0) {
            undated.bottles += static_cast<int64_t>(onHand);
            ++undated.wines;
            unreadPrices += !price.empty() && !each;
            return;
        }
        TYearFigures& y = years[static_cast<size_t>(purchasedYear)];
        y.bottles += static_cast<int64_t>(onHand);
        ++y.wines;
        if (each)
            y.spend += *each * onHand;
        else if (!price.empty())
            ++y.unread;
    });

    const std::string alone = "This journal keeps no tastings or bottle movements of its own: these figures "
                              "come from the wines alone.";

    TStatisticsChart purchases;
    purchases.Title = "Purchases per year";
    purchases.Headers = {"Year", "Bottles", "Spend", "Prices not read", "Wines"};
    for (int year = 0; year < 10000; ++year) {
        const TYearFigures& f = years[static_cast<size_t>(year)];
        if (!f.wines)
            continue;
        unreadPrices += f.unread;
        TStatisticsRow row{std::to_string(year),
                           {static_cast<double>(f.bottles), f.spend, static_cast<double>(f.unread),
                            static_cast<double>(f.wines)},
                           std::nullopt};
        // The list's filter reads PURCHASED, the latest purchase: it shows the year's wines only
        // when each of them was last bought that year.
        if (f.wines == f.purchased)
            row.Pick = RangePick("PURCHASED", DayOf(year, 1, 1), DayOf(year, 12, 31));
        purchases.Rows.push_back(std::move(row));
    }
    if (undated.wines)
        purchases.Rows.push_back({kNone,
                                  {static_cast<double>(undated.bottles), undated.spend,
                                   static_cast<double>(undated.unread), static_cast<double>(undated.wines)},
                                  KindPick("PURCHASED", TStatisticsPick::TKind::Empty)});
    unreadPrices += undated.unread;
    if (unreadPrices)
        purchases.Note = std::to_string(unreadPrices) + " prices could not be read as a number.";
    if (history.WasRead() && !history.HasMovements())
        purchases.Note += (purchases.Note.empty() ? "" : " ") + alone;

    TStatisticsChart tasted;
    tasted.Title = "Tastings per month";
    tasted.Headers = {"Month", "Tastings"};
    for (int m = 0; m < kTastingMonths; ++m) {
        const int index = window.First + m;
        const int year = index / 12, month = index % 12 + 1;
        TStatisticsRow row{
            MonthLabel(index), {static_cast<double>(tastings[static_cast<size_t>(m)])}, std::nullopt};
        // As with purchases: the filter shows the wines last tasted in the month.
        if (tastings[static_cast<size_t>(m)] == lastTasted[static_cast<size_t>(m)])
            row.Pick = RangePick("TASTEDATE", DayOf(year, month, 1),
                                 DayOf(year + (month == 12), month % 12 + 1, 1) - 1);
        tasted.Rows.push_back(std::move(row));
    }
    if (history.WasRead() && !history.HasTastings())
        tasted.Note = alone;

    TStatisticsChart drank;
    drank.Title = "Bottles drunk per month";
    drank.Headers = {"Month", "Bottles"};
    for (int m = 0; m < kTastingMonths; ++m)
        drank.Rows.push_back({MonthLabel(window.First + m),
                              {static_cast<double>(drunk[static_cast<size_t>(m)])},
                              std::nullopt});
    if (history.WasRead() && !history.HasMovements())
        drank.Note = "This journal keeps no bottle movements: no bottle drunk is recorded.";

    auto at =
        stats.Charts.begin() + static_cast<std::ptrdiff_t>(std::min(kHistoryChartsAt, stats.Charts.size()));
    at = stats.Charts.insert(at, std::move(purchases));
    stats.Charts.insert(at + 1, std::move(tasted));
    AddValueCharts(cds, stats);
    stats.Charts.push_back(std::move(drank));
    AddDrinkWindowChart(cds, stats);
    return stats;
}

TWineStatistics ComputeJournalStatistics(TWineDataModule& dm, TDateTime today) {
    if (!dm.WinesCDS.Active())
        return {};
    std::string failure;
    TStatisticsHistory history;
    try {
        history =
            TStatisticsHistory::Read(dm.WinesIBDatabase.Attachment(), dm.WinesIBTransaction.Handle(), today);
    } catch (const std::exception& e) {
        failure = e.what();
        history = TStatisticsHistory{};
    }
    TWineStatistics stats = ComputeWineStatistics(dm.WinesCDS, today, history);
    if (!failure.empty())
        for (TStatisticsChart& chart : stats.Charts)
            if (chart.Title == "Purchases per year" || chart.Title == "Tastings per month" ||
                chart.Title == "Bottles drunk per month")
                chart.Note = "The tastings and bottle movements could not be read (" + failure +
                             "): these figures come from the wines alone.";
    return stats;
}
