#include "bench/StatisticsBench.h"

#include "bench/PairedTimes.h"
#include "bench/PlainFirebird.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "store/UtilsCls.h"
#include "store/WineDM.h"
#include "store/WineHistory.h"
#include "store/WineHistoryStatistics.h"
#include "store/WineStatistics.h"
#include "ui/StatisticsFrm.h"

#include <QApplication>
#include <QChartView>
#include <QEvent>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <iostream>
#include <optional>
#include <unordered_map>

namespace {

// Takes in results of timed work. A volatile write has to be carried out, so the optimizer cannot
// drop the loops that lead to it.
volatile double g_sink = 0;

// Throws, so a failed check ends the run and no later result is added. Callers build the message
// even when the check passes, which is why the checks stand outside the timed stretches.
void Check(bool ok, const std::string& failure) {
    if (!ok)
        throw Exception(failure);
}

/// The values the statistics read, as plainly as they can lie: the eleven texts of every row one
/// after the other in one block, and the two dates in arrays of their own.
struct TPlainValues {
    // colour, country, vintage, rating, price, grape, region; the cellar's bottles, location,
    // value per bottle and the last year of the drinking window
    static constexpr int kTexts = 11;
    std::string Texts;
    std::vector<uint32_t> Starts;           ///< kTexts per row, then one past the end
    std::vector<int32_t> Purchased, Tasted; ///< day numbers; INT32_MIN for none
    size_t Rows() const { return Purchased.size(); }
    // A text ends where the next one starts: row 2, column 3 is entry 17 and runs from Starts[17]
    // to Starts[18]. The very last text needs the closing offset, so this works only once
    // ReadPlainValues has finished. The view points into Texts and holds as long as that string is
    // left alone.
    std::string_view Text(size_t row, int column) const {
        const size_t at = row * kTexts + static_cast<size_t>(column);
        return std::string_view(Texts).substr(Starts[at], Starts[at + 1] - Starts[at]);
    }
};

TPlainValues ReadPlainValues(const std::string& path) {
    TPlainValues values;
    plain::TAttachment att(path);
    plain::TTransaction tra(att);
    att.Select(
        tra,
        "SELECT W.COLOUR, W.COUNTRY, W.VINTAGE, W.RATING, W.PRICE, W.GRAPE, W.REGION, CAST(C.BOTTLES AS "
        "VARCHAR(11)), C.LOCATION, C.BOTTLE_VALUE, CAST(C.DRINK_TO AS VARCHAR(6)), W.PURCHASED, W.TASTEDATE "
        "FROM WINES W LEFT JOIN CELLAR C ON C.ID = W.ID",
        {}, [&](const std::vector<plain::TValue>& row) {
            for (int i = 0; i < TPlainValues::kTexts; ++i) {
                values.Starts.push_back(static_cast<uint32_t>(values.Texts.size()));
                if (!row[static_cast<size_t>(i)].IsNull)
                    values.Texts.append(row[static_cast<size_t>(i)].Text);
            }
            auto day = [](const plain::TValue& v) {
                return v.IsNull ? INT32_MIN : v.IscDate - kIscDateOfDateTimeZero;
            };
            values.Purchased.push_back(day(row[11]));
            values.Tasted.push_back(day(row[12]));
        });
    values.Starts.push_back(static_cast<uint32_t>(values.Texts.size()));
    return values;
}

/// What the floor works out, enough to check it against the window's figures.
struct TFloorFigures {
    std::array<int64_t, 5> Types{};
    std::array<int64_t, 13> Ratings{}; ///< 0-10, unrated, other
    int64_t Countries = 0, Grapes = 0, Regions = 0;
    double Spend = 0;
    int64_t Tastings = 0;
    double Value = 0; ///< of the bottles on hand
    int64_t Bottles = 0;
};

// Cuts spaces and control characters from both ends without copying. The cast to unsigned matters:
// as negative chars, bytes from 128 up, such as those of UTF-8 letters, would be cut too. A blank
// text ends up empty.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

/// The figures in one plain loop over the plain values: every count in a flat array or one hash
/// map per text column, the dates cut into years and months by the calendar's arithmetic.
TFloorFigures FloorFigures(const TPlainValues& v, int32_t tastedFrom, int32_t tastedTo, int firstMonth) {
    TFloorFigures f;
    struct Tally {
        int64_t count = 0, rated = 0, sum = 0;
    };
    std::unordered_map<std::string_view, int64_t> countries;
    std::unordered_map<std::string_view, Tally> grapes, regions;
    std::vector<int64_t> vintages(10000);
    int64_t nv = 0, noVintage = 0, oddVintage = 0, undated = 0, unreadable = 0;
    std::vector<double> spend(10000);
    std::vector<int64_t> bought(10000);
    std::array<int64_t, 36> months{};
    std::unordered_map<std::string_view, double> countryValue, locationValue;
    std::array<double, 5> typeValue{};
    std::vector<int64_t> drinkTo(10001);
    static const std::string_view kTypes[] = {"White", "Red", "Rose", "Sparkling"};
    for (size_t r = 0; r < v.Rows(); ++r) {
        const std::string_view colour = Trimmed(v.Text(r, 0));
        size_t type = 4;
        for (size_t t = 0; t < 4; ++t)
            if (colour == kTypes[t])
                type = t;
        ++f.Types[type];
        ++countries[Trimmed(v.Text(r, 1))];
        const std::string_view vintage = Trimmed(v.Text(r, 2));
        if (vintage.empty())
            ++noVintage;
        else if (vintage.size() == 4 &&
                 std::all_of(vintage.begin(), vintage.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++vintages[static_cast<size_t>((vintage[0] - '0') * 1000 + (vintage[1] - '0') * 100 +
                                           (vintage[2] - '0') * 10 + (vintage[3] - '0'))];
        else if (vintage.size() == 2 && (vintage[0] | 32) == 'n' && (vintage[1] | 32) == 'v')
            ++nv;
        else
            ++oddVintage;
        const std::string_view rating = Trimmed(v.Text(r, 3));
        int score = -1;
        if (!rating.empty() && rating.size() <= 2 &&
            std::all_of(rating.begin(), rating.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            score = rating.size() == 1 ? rating[0] - '0' : (rating[0] - '0') * 10 + rating[1] - '0';
            if (score > 10)
                score = -1;
        }
        ++f.Ratings[score >= 0 ? static_cast<size_t>(score) : rating.empty() ? 11 : 12];
        const std::string_view price = Trimmed(v.Text(r, 4));
        // The bottles on hand: a whole number, else none.
        int64_t bottles = 0;
        for (char c : Trimmed(v.Text(r, 7))) {
            if (c < '0' || c > '9') {
                bottles = 0;
                break;
            }
            bottles = bottles * 10 + (c - '0');
        }
        if (v.Purchased[r] == INT32_MIN) {
            ++undated;
        } else {
            int year = 0, month = 0, day = 0;
            DecodeDate(v.Purchased[r], year, month, day);
            ++bought[static_cast<size_t>(year)];
            if (!price.empty()) {
                // The purchase of a wine without movements: its bottles on hand, at least one.
                if (const auto amount = ReadPrice(price))
                    spend[static_cast<size_t>(year)] +=
                        *amount * static_cast<double>(std::max<int64_t>(bottles, 1));
                else
                    ++unreadable;
            }
        }
        if (v.Tasted[r] != INT32_MIN && v.Tasted[r] >= tastedFrom && v.Tasted[r] <= tastedTo) {
            int year = 0, month = 0, day = 0;
            DecodeDate(v.Tasted[r], year, month, day);
            ++months[static_cast<size_t>(year * 12 + month - 1 - firstMonth)];
        }
        if (bottles > 0) {
            std::optional<double> each = ReadPrice(Trimmed(v.Text(r, 9)));
            if (!each)
                each = ReadPrice(price);
            const double value = each ? *each * static_cast<double>(bottles) : 0;
            typeValue[type] += value;
            countryValue[Trimmed(v.Text(r, 1))] += value;
            locationValue[Trimmed(v.Text(r, 8))] += value;
            const std::string_view to = Trimmed(v.Text(r, 10));
            drinkTo[to.size() == 4 ? static_cast<size_t>(std::atoi(std::string(to).c_str())) : 10000] +=
                bottles;
            f.Value += value;
            f.Bottles += bottles;
        }
        Tally& g = grapes[Trimmed(v.Text(r, 5))];
        Tally& reg = regions[Trimmed(v.Text(r, 6))];
        ++g.count;
        ++reg.count;
        if (score >= 0) {
            ++g.rated;
            g.sum += score;
            ++reg.rated;
            reg.sum += score;
        }
    }
    f.Countries = static_cast<int64_t>(countries.size());
    f.Grapes = static_cast<int64_t>(grapes.size());
    f.Regions = static_cast<int64_t>(regions.size());
    for (double s : spend)
        f.Spend += s;
    for (int64_t m : months)
        f.Tastings += m;
    g_sink = g_sink +
             static_cast<double>(nv + noVintage + oddVintage + undated + unreadable + vintages[2000] +
                                 drinkTo[10000]) +
             typeValue[0] + static_cast<double>(countryValue.size() + locationValue.size());
    return f;
}

double Sum(const TStatisticsChart& chart, size_t column, bool skipOthers = false) {
    double sum = 0;
    for (const TStatisticsRow& row : chart.Rows)
        if (!skipOthers || (row.Label != "Other" && row.Label != "(none)"))
            sum += row.Values.at(column);
    return sum;
}

void CheckSame(const TWineStatistics& ours, const TFloorFigures& floor) {
    const TStatisticsChart* types = ours.Find("Wines by type");
    for (size_t t = 0; t < 5; ++t)
        Check(types->Rows[t].Values[0] == static_cast<double>(floor.Types[t]),
              "the statistics count another number of wines of type " + types->Rows[t].Label);
    const TStatisticsChart* ratings = ours.Find("Wines by rating");
    for (size_t r = 0; r < 11; ++r)
        Check(ratings->Rows[r].Values[0] == static_cast<double>(floor.Ratings[r]),
              "the statistics count another number of wines rated " + ratings->Rows[r].Label);
    const double spend = Sum(*ours.Find("Purchases per year"), 1);
    Check(std::abs(spend - floor.Spend) <= 1e-6 * std::max(1.0, floor.Spend),
          "the statistics sum another spend");
    Check(Sum(*ours.Find("Tastings per month"), 0) == static_cast<double>(floor.Tastings),
          "the statistics count another number of tastings");
    const TStatisticsChart* value = ours.Find("Value by type");
    Check(std::abs(Sum(*value, 0) - floor.Value) <= 1e-6 * std::max(1.0, floor.Value),
          "the statistics sum another value of the bottles");
    Check(Sum(*value, 1) == static_cast<double>(floor.Bottles), "the statistics count other bottles on hand");
}

/// Gives a journal without history three tastings, three movements (a purchase of three bottles,
/// two of them drunk) and a cellar row per wine, spread over the last five years, unless it has
/// history already; plain prepared inserts, committed in batches.
void FillHistory(const std::string& path, TDateTime today) {
    plain::TAttachment att(path);
    plain::TTransaction tra(att);
    if (att.Select(tra, "SELECT FIRST 1 TASTING_ID FROM TASTINGS", {}, [](const auto&) {}) > 0)
        return;
    std::vector<std::string> ids;
    att.Select(tra, "SELECT ID FROM WINES", {},
               [&](const std::vector<plain::TValue>& row) { ids.emplace_back(row[0].Text); });
    plain::TCommand tasting(
        att, tra,
        "INSERT INTO TASTINGS (TASTING_ID, WINE_ID, TASTED, RATING, ENTERED) VALUES (?, ?, ?, ?, "
        "CAST(? AS VARCHAR(20)))");
    plain::TCommand movement(
        att, tra,
        "INSERT INTO CELLAR_LOG (MOVEMENT_ID, WINE_ID, MOVED, BOTTLES, KIND, PRICE, ENTERED) "
        "VALUES (?, ?, ?, CAST(? AS VARCHAR(11)), ?, ?, CAST(? AS VARCHAR(20)))");
    plain::TCommand cellar(
        att, tra,
        "UPDATE OR INSERT INTO CELLAR (ID, BOTTLES, LOCATION, BOTTLE_VALUE, DRINK_TO) VALUES (?, "
        "1, ?, ?, CAST(? AS VARCHAR(6))) MATCHING (ID)");
    static const char* const kPlaces[] = {"Rack A", "Rack B", "Cellar", "Fridge", "Cave"};
    const int todayDay = static_cast<int>(DateOf(today));
    int64_t entered = 0;
    auto param = [](const std::string& text) { return plain::TParam{false, text, 0}; };
    auto date = [](int day) { return plain::TParam{false, {}, day + kIscDateOfDateTimeZero}; };
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[i];
        int days[3];
        for (int k = 0; k < 3; ++k)
            days[k] = todayDay - static_cast<int>((i * 7919 + static_cast<size_t>(k) * 611) % 1826);
        for (int k = 0; k < 3; ++k)
            tasting.Run(tra, {param(TStringUtils::NewGUID()), param(id), date(days[k]),
                              param(std::to_string((i + static_cast<size_t>(k)) % 11)),
                              param(std::to_string(++entered))});
        const int boughtDay = *std::min_element(days, days + 3) - 30;
        movement.Run(tra,
                     {param(TStringUtils::NewGUID()), param(id), date(boughtDay), param("3"), param(kBought),
                      param(std::to_string(5 + i % 40) + ".50"), param(std::to_string(++entered))});
        for (int k = 0; k < 2; ++k)
            movement.Run(tra, {param(TStringUtils::NewGUID()),
                               param(id),
                               date(days[k]),
                               param("-1"),
                               param(kDrunk),
                               {},
                               param(std::to_string(++entered))});
        cellar.Run(tra, {param(id), param(kPlaces[i % 5]), param(std::to_string(10 + i % 90)),
                         param(std::to_string(2020 + i % 15))});
        if (i % 20000 == 19999)
            tra.CommitRetaining();
    }
    tra.Commit();
}

/// The history's figures as one plain aggregate each gives them over every wine: tastings and
/// bottles drunk per month of the window, bottles and spend bought per year (each price read in
/// a loop, as it is a text).
struct THistoryFloor {
    int64_t Tastings = 0, Drunk = 0, Bought = 0;
    double Spend = 0;
};

THistoryFloor HistoryFloor(plain::TAttachment& att, int32_t from, int32_t to) {
    plain::TTransaction tra(att);
    THistoryFloor f;
    const plain::TParam fromDay{false, {}, from + kIscDateOfDateTimeZero},
        toDay{false, {}, to + kIscDateOfDateTimeZero};
    std::array<int64_t, 36> tasted{}, drunk{};
    const int32_t firstMonth = [&] {
        int year = 0, month = 0, day = 0;
        DecodeDate(from, year, month, day);
        return year * 12 + month - 1;
    }();
    auto months = [&](std::array<int64_t, 36>& into) {
        return [&into, firstMonth](const std::vector<plain::TValue>& row) {
            into[static_cast<size_t>(std::atoi(std::string(row[0].Text).c_str()) - firstMonth)] +=
                std::atoll(std::string(row[1].Text).c_str());
        };
    };
    att.Select(tra,
               "SELECT CAST(EXTRACT(YEAR FROM TASTED) * 12 + EXTRACT(MONTH FROM TASTED) - 1 AS VARCHAR(12)), "
               "CAST(COUNT(*) AS VARCHAR(20)) FROM TASTINGS WHERE TASTED BETWEEN ? AND ? "
               "GROUP BY EXTRACT(YEAR FROM TASTED) * 12 + EXTRACT(MONTH FROM TASTED) - 1",
               {fromDay, toDay}, months(tasted));
    const plain::TParam drunkKind{false, kDrunk, 0}, boughtKind{false, kBought, 0};
    att.Select(tra,
               "SELECT CAST(EXTRACT(YEAR FROM MOVED) * 12 + EXTRACT(MONTH FROM MOVED) - 1 AS VARCHAR(12)), "
               "CAST(-SUM(BOTTLES) AS VARCHAR(20)) FROM CELLAR_LOG WHERE KIND = ? AND MOVED BETWEEN ? AND ? "
               "GROUP BY EXTRACT(YEAR FROM MOVED) * 12 + EXTRACT(MONTH FROM MOVED) - 1",
               {drunkKind, fromDay, toDay}, months(drunk));
    std::vector<double> spend(10000);
    std::vector<int64_t> bottles(10000);
    att.Select(
        tra,
        "SELECT CAST(EXTRACT(YEAR FROM MOVED) AS VARCHAR(6)), PRICE, CAST(SUM(BOTTLES) AS VARCHAR(20)) FROM "
        "CELLAR_LOG WHERE KIND = ? GROUP BY EXTRACT(YEAR FROM MOVED), PRICE",
        {boughtKind}, [&](const std::vector<plain::TValue>& row) {
            const size_t year =
                row[0].IsNull ? 0 : static_cast<size_t>(std::atoi(std::string(row[0].Text).c_str()));
            const int64_t n = std::atoll(std::string(row[2].Text).c_str());
            bottles[year] += n;
            if (!row[1].IsNull)
                if (const auto each = ReadPrice(row[1].Text))
                    spend[year] += *each * static_cast<double>(n);
        });
    tra.Commit();
    for (size_t m = 0; m < 36; ++m) {
        f.Tastings += tasted[m];
        f.Drunk += drunk[m];
    }
    for (size_t y = 0; y < spend.size(); ++y) {
        f.Bought += bottles[y];
        f.Spend += spend[y];
    }
    return f;
}

/// Tells when any chart view of the window has painted.
class TChartPaint : public QObject {
public:
    bool Painted = false;

protected:
    // Sits on the whole application, as a chart view's paint goes to its viewport, a child widget;
    // hence the walk up the parents. Returning false lets the event go on to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            for (QObject* o = watched; o; o = o->parent())
                if (qobject_cast<QChartView*>(o))
                    Painted = true;
        }
        return false;
    }
};

} // namespace

TStatisticsBench::TStatisticsBench(const std::string& databasePath, int wines, TResultTable& results)
    : m_path(databasePath), m_wines(wines), m_results(results) {}

void TStatisticsBench::Run() {
    std::cerr << "  " << m_wines << " wines: statistics" << std::endl;
    const TDateTime today = Date();
    int year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    const int firstMonth = year * 12 + month - 1 - (kTastingMonths - 1);
    const auto tastedFrom = static_cast<int32_t>(EncodeDate(firstMonth / 12, firstMonth % 12 + 1, 1));
    const auto tastedTo = static_cast<int32_t>(EncodeDate(year + (month == 12), month % 12 + 1, 1)) - 1;

    // The program makes the history's tables on its first open; the floors read the same journal.
    TWineBench::Load(m_path, m_wines).reset();
    FillHistory(m_path, today);

    const TRuns runs = TRuns::For(m_wines);
    TPairedTimes cold, warm;
    const int coldRuns = std::max(3, runs.Load / 2);
    for (int run = 0; run < coldRuns; ++run) {
        // Each side right after its own read, so both meet the processor's caches as a read leaves them.
        double ours = 0, theirs = 0;
        {
            std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
            TStopwatch clock;
            const TWineStatistics stats = ComputeWineStatistics(dm->WinesCDS, today);
            ours = clock.Seconds();
            Check(stats.Shown == m_wines, "the statistics counted another number of wines");
        }
        {
            const TPlainValues values = ReadPlainValues(m_path);
            TStopwatch clock;
            const TFloorFigures f = FloorFigures(values, tastedFrom, tastedTo, firstMonth);
            theirs = clock.Seconds();
            g_sink = g_sink + f.Spend;
        }
        cold.Add(ours, theirs);
    }

    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
    const TPlainValues values = ReadPlainValues(m_path);
    CheckSame(ComputeWineStatistics(dm->WinesCDS, today),
              FloorFigures(values, tastedFrom, tastedTo, firstMonth));
    for (int run = 0; run <= runs.Browse; ++run) {
        TStopwatch a;
        const TWineStatistics stats = ComputeWineStatistics(dm->WinesCDS, today);
        const double ours = a.Seconds();
        TStopwatch b;
        const TFloorFigures f = FloorFigures(values, tastedFrom, tastedTo, firstMonth);
        const double theirs = b.Seconds();
        g_sink = g_sink + f.Spend + static_cast<double>(stats.Shown);
        if (run > 0)
            warm.Add(ours, theirs);
    }

    auto add = [&](const std::string& measure, const TPairedTimes& times) {
        TResult r;
        r.Wines = m_wines;
        r.Measure = measure;
        r.Measured = times.MeasuredMedian();
        r.Floor = times.FloorMedian();
        r.Ratio = times.RatioMedian();
        r.Target = 1.5;
        r.Runs = times.Count();
        m_results.Add(r);
    };
    add("Statistics, every chart (cold, after a load)", cold);
    add("Statistics, every chart (warm)", warm);

    // The history's figures: ours read per wine and joined to the wines shown, the floor's the
    // same sums of every wine straight from one aggregate each. The first run is what opening the
    // window pays; it counts.
    {
        TPairedTimes history;
        plain::TAttachment att(m_path);
        for (int run = 0; run < std::max(3, runs.Load); ++run) {
            TStopwatch a;
            const TStatisticsHistory read = TStatisticsHistory::Read(dm->WinesIBDatabase.Attachment(),
                                                                     dm->WinesIBTransaction.Handle(), today);
            TWineStatistics stats;
            AddHistoryCharts(dm->WinesCDS, today, read, stats);
            const double ours = a.Seconds();
            TStopwatch b;
            const THistoryFloor f = HistoryFloor(att, tastedFrom, tastedTo);
            const double theirs = b.Seconds();
            history.Add(ours, theirs);
            Check(Sum(*stats.Find("Bottles drunk per month"), 0) == static_cast<double>(f.Drunk),
                  "the statistics count another number of bottles drunk");
            Check(Sum(*stats.Find("Tastings per month"), 0) >= static_cast<double>(f.Tastings),
                  "the statistics count fewer tastings than the journal holds");
            Check(Sum(*stats.Find("Purchases per year"), 0) >= static_cast<double>(f.Bought),
                  "the statistics count fewer bottles bought than the journal holds");
        }
        add("Statistics, the history's figures (tastings, drunk, bought)", history);
    }
    {
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            TStopwatch clock;
            const TWineStatistics stats = ComputeJournalStatistics(*dm, today);
            times.push_back(clock.Seconds());
            g_sink = g_sink + static_cast<double>(stats.Shown);
        }
        TResult r;
        r.Wines = m_wines;
        r.Measure = "Statistics of the journal, every chart with its history";
        r.Measured = Median(times);
        r.Runs = static_cast<int>(times.size());
        r.Judge = TResult::TJudge::Reported;
        m_results.Add(r);
    }

    // The window as a user opens it: counted, its charts built, shown, painted.
    std::vector<double> paints;
    for (int run = 0; run < 3; ++run) {
        TChartPaint watcher;
        qApp->installEventFilter(&watcher);
        TStopwatch clock;
        auto window = std::make_unique<TStatisticsFrm>(&dm->WinesDS);
        window->show();
        while (!watcher.Painted && clock.Seconds() < 120)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        paints.push_back(clock.Seconds());
        qApp->removeEventFilter(&watcher);
        Check(watcher.Painted, "the statistics window did not paint its charts");
    }
    TResult r;
    r.Wines = m_wines;
    r.Measure = "Statistics window, first paint with its charts";
    r.Measured = Median(paints);
    r.Runs = static_cast<int>(paints.size());
    r.Judge = TResult::TJudge::Reported;
    m_results.Add(r);
}
