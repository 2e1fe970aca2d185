#include "store/WineHistoryStatistics.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbCursor.h"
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

// A whole number the database gave as text.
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
    // A wine's rows mostly lie together in its table: the hash is skipped for all but its first.
    if (m_last != UINT32_MAX && id == m_lastId)
        return m_last;
    if ((m_idOf.size() + 1) * 2 > m_slots.size()) {
        std::vector<TSlot> slots(std::max<size_t>(1024, m_slots.size() * 2));
        for (const TSlot& slot : m_slots)
            if (slot.Wine != UINT32_MAX)
                for (size_t at = slot.Hash & (slots.size() - 1);; at = (at + 1) & (slots.size() - 1))
                    if (slots[at].Wine == UINT32_MAX) {
                        slots[at] = slot;
                        break;
                    }
        m_slots.swap(slots);
    }
    const uint64_t hash = std::hash<std::string_view>()(id);
    size_t at = hash & (m_slots.size() - 1);
    for (; m_slots[at].Wine != UINT32_MAX; at = (at + 1) & (m_slots.size() - 1))
        if (m_slots[at].Hash == hash && m_idOf[m_slots[at].Wine] == id) {
            m_last = m_slots[at].Wine;
            m_lastId = m_idOf[m_last];
            return m_last;
        }
    if (m_blockLeft < id.size()) {
        m_blocks.push_back(std::make_unique<char[]>(std::max(kBlockBytes, id.size())));
        m_blockLeft = std::max(kBlockBytes, id.size());
        m_blockUsed = 0;
    }
    char* kept = m_blocks.back().get() + m_blockUsed;
    if (!id.empty())
        std::memcpy(kept, id.data(), id.size());
    m_blockUsed += id.size();
    m_blockLeft -= id.size();
    m_last = static_cast<uint32_t>(m_idOf.size());
    m_idOf.emplace_back(kept, id.size());
    m_slots[at] = {hash, m_last};
    m_lastId = m_idOf.back();
    return m_last;
}

uint32_t TStatisticsHistory::WineOf(std::string_view id) const {
    if (m_idOf.empty())
        return UINT32_MAX;
    const uint64_t hash = std::hash<std::string_view>()(id);
    for (size_t at = hash & (m_slots.size() - 1); m_slots[at].Wine != UINT32_MAX;
         at = (at + 1) & (m_slots.size() - 1))
        if (m_slots[at].Hash == hash && m_idOf[m_slots[at].Wine] == id)
            return m_slots[at].Wine;
    return UINT32_MAX;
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
    h.HaveTables(att, tra);

    // Each table is read once, in the order it lies, and summed here per wine: a GROUP BY would
    // sort every row first, which costs more than the sums do.
    if (h.m_tastings) {
        FbStatement statement(att, tra,
                              "SELECT " + wineId + ", " + Quoted("TASTED") + " FROM " + Quoted("TASTINGS") +
                                  " WHERE " + Quoted("TASTED") + " BETWEEN ? AND ?");
        statement.SetDate(0, window.FromDay);
        statement.SetDate(1, window.ToDay);
        auto cursor = statement.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            const int month = v[1].IsNull ? -1 : window.Of(v[1].Days);
            if (!v[0].IsNull && month >= 0)
                h.m_tasted.push_back({h.Intern(Trimmed(v[0].Text)), month, 1});
        }
    }
    if (h.m_movements) {
        FbStatement statement(att, tra,
                              "SELECT " + wineId + ", " + Quoted("MOVED") + ", CAST(" + Quoted("BOTTLES") +
                                  " AS VARCHAR(11)), " + Quoted("KIND") + ", " + Quoted("PRICE") + " FROM " +
                                  Quoted("CELLAR_LOG") + " WHERE " + Quoted("KIND") + " = ? AND " +
                                  Quoted("MOVED") + " BETWEEN ? AND ? OR " + Quoted("KIND") + " = ?");
        statement.SetText(0, kDrunk);
        statement.SetDate(1, window.FromDay);
        statement.SetDate(2, window.ToDay);
        statement.SetText(3, kBought);
        auto cursor = statement.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            if (v[0].IsNull)
                continue;
            const uint32_t wine = h.Intern(Trimmed(v[0].Text));
            const int64_t bottles = WholeOf(v[2]);
            if (Trimmed(v[3].Text) == kDrunk) {
                if (const int month = v[1].IsNull ? -1 : window.Of(v[1].Days); month >= 0)
                    h.m_drunk.push_back({wine, month, -bottles});
                continue;
            }
            TBought b{wine, -1, bottles, 0, false};
            if (!v[1].IsNull) {
                int month = 0;
                YearMonth(v[1].Days, b.Year, month);
                if (b.Year < 0 || b.Year > 9999)
                    b.Year = -1;
            }
            const std::string_view price = v[4].IsNull ? std::string_view() : Trimmed(v[4].Text);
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
    // A wine's purchases by year, so that a year counts the wine once.
    for (uint32_t w = 0; w < h.Wines(); ++w)
        if (h.m_boughtStarts[w + 1] - h.m_boughtStarts[w] > 1)
            std::sort(h.m_bought.begin() + h.m_boughtStarts[w], h.m_bought.begin() + h.m_boughtStarts[w + 1],
                      [](const TBought& x, const TBought& y) { return x.Year < y.Year; });
    return h;
}

void TStatisticsHistory::HaveTables(FbAttachment& att, FbTransaction& tra) {
    // One look at the catalogue for every column read.
    std::vector<std::string> found;
    FbStatement statement(
        att, tra,
        "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
        "WHERE RDB$RELATION_NAME IN (?, ?)");
    statement.SetText(0, "TASTINGS");
    statement.SetText(1, "CELLAR_LOG");
    auto cursor = statement.Open(tra);
    while (cursor->Fetch())
        found.emplace_back(cursor->Values()[0].Text);
    auto has = [&found](const char* table, std::initializer_list<const char*> columns) {
        for (const char* column : columns)
            if (std::find(found.begin(), found.end(), std::string(table) + "." + column) == found.end())
                return false;
        return true;
    };
    m_tastings = has("TASTINGS", {"WINE_ID", "TASTED"});
    m_movements = has("CELLAR_LOG", {"WINE_ID", "MOVED", "BOTTLES", "KIND", "PRICE"});
}

std::optional<double> BottleValue(std::string_view cellarValue, std::string_view price) {
    if (std::optional<double> value = ReadPrice(cellarValue))
        return value;
    return ReadPrice(price);
}

TWineStatistics ComputeWineStatistics(const TClientDataSet& cds, TDateTime today) {
    return ComputeWineStatistics(cds, today, TStatisticsHistory{});
}

namespace {

/// The figures of the history, and of the WINES columns that stand in for it, over the rows shown.
class THistoryTally {
public:
    THistoryTally(const TStatisticsHistory& history, TDateTime today)
        : history(history), window(today), counted(history.Wines()) {}
    void Add(const TRowValue* v, const TRowFacts& facts);
    void Charts(TWineStatistics& stats) const;

private:
    const TStatisticsHistory& history;
    const TMonthWindow window;
    std::vector<TYearFigures> years = std::vector<TYearFigures>(10000);
    TYearFigures undated;
    int64_t unreadPrices = 0;
    std::array<int64_t, kTastingMonths> tastings{}, lastTasted{}, drunk{};
    // A wine ID twice in the list (an identical wine kept beside it) counts its history once.
    std::vector<bool> counted;
};

void THistoryTally::Add(const TRowValue* v, const TRowFacts& facts) {
    const uint32_t wine = history.WineOf(TextOf(v[cId]));
    const bool first = wine != UINT32_MAX && !counted[wine];
    if (first)
        counted[wine] = true;

    const int tastedMonth = v[cTasted].isNull ? -1 : window.Of(v[cTasted].days);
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
    if (!v[cPurchased].isNull) {
        int month = 0;
        YearMonth(v[cPurchased].days, purchasedYear, month);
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
    const std::string_view price = TextOf(v[cPrice]);
    const double onHand = static_cast<double>(std::max<int64_t>(facts.bottles, 1));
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
}

void THistoryTally::Charts(TWineStatistics& stats) const {
    int64_t notRead = unreadPrices;

    const std::string alone = "This journal keeps no tastings or bottle movements of its own: these figures "
                              "come from the wines alone.";

    TStatisticsChart purchases;
    purchases.Title = "Purchases per year";
    purchases.Headers = {"Year", "Bottles", "Spend", "Prices not read", "Wines"};
    for (int year = 0; year < 10000; ++year) {
        const TYearFigures& f = years[static_cast<size_t>(year)];
        if (!f.wines)
            continue;
        notRead += f.unread;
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
    notRead += undated.unread;
    if (notRead)
        purchases.Note = std::to_string(notRead) + " prices could not be read as a number.";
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
    stats.Charts.push_back(std::move(drank));
}

} // namespace

std::vector<const TField*> statistics::PassFields(const TClientDataSet& cds) {
    static const char* const names[cColumns] = {"COLOUR",  "COUNTRY",  "VINTAGE",      "RATING",  "GRAPE",
                                                "REGION",  "ID",       "PURCHASED",    "PRICE",   "TASTEDATE",
                                                "Bottles", "Location", "Bottle_Value", "Drink_To"};
    std::vector<const TField*> fields;
    for (const char* name : names)
        fields.push_back(cds.FieldByName(name));
    return fields;
}

TWineStatistics ComputeWineStatistics(const TClientDataSet& cds, TDateTime today,
                                      const TStatisticsHistory& history) {
    TWineStatistics stats;
    if (!cds.Active())
        return stats;
    stats.Total = cds.TotalRecordCount();
    TWineTally wines;
    THistoryTally past(history, today);
    TValueTally value;
    // One walk along the rows for every chart.
    cds.ForEachVisible(PassFields(cds), [&](const TRowValue* v) {
        const TRowFacts facts = FactsOf(v);
        wines.Add(v, facts);
        past.Add(v, facts);
        value.Add(v, facts);
    });
    wines.Charts(stats);
    past.Charts(stats);
    value.Charts(stats);
    return stats;
}

void AddHistoryCharts(const TClientDataSet& cds, TDateTime today, const TStatisticsHistory& history,
                      TWineStatistics& stats) {
    THistoryTally past(history, today);
    cds.ForEachVisible(PassFields(cds), [&](const TRowValue* v) { past.Add(v, FactsOf(v)); });
    past.Charts(stats);
}

TWineStatistics ComputeJournalStatistics(TWineDataModule& dm, TDateTime today,
                                         TStatisticsHistoryCache* cache) {
    if (!dm.WinesCDS.Active())
        return {};
    TStatisticsHistoryCache fresh;
    TStatisticsHistoryCache& kept = cache ? *cache : fresh;
    if (!kept.Read || kept.Writes != dm.JournalWrites() || kept.Day != today) {
        kept.Read = true;
        kept.Writes = dm.JournalWrites();
        kept.Day = today;
        kept.Failure.clear();
        try {
            kept.History = TStatisticsHistory::Read(dm.WinesIBDatabase.Attachment(),
                                                    dm.WinesIBTransaction.Handle(), today);
        } catch (const std::exception& e) {
            kept.Failure = e.what();
            kept.History = TStatisticsHistory{};
        }
    }
    TWineStatistics stats = ComputeWineStatistics(dm.WinesCDS, today, kept.History);
    if (!kept.Failure.empty())
        for (TStatisticsChart& chart : stats.Charts)
            if (chart.Title == "Purchases per year" || chart.Title == "Tastings per month" ||
                chart.Title == "Bottles drunk per month")
                chart.Note = "The tastings and bottle movements could not be read (" + kept.Failure +
                             "): these figures come from the wines alone.";
    return stats;
}
