/*
 * Times the journal's statistics against a hand-written loop over the same columns and throws when
 * the compared figures differ. Run first takes cold pairs, each side timed right after its own
 * fresh read; then it loads both sides once more, checks one against the other and takes warm
 * pairs on that data. The window measure at the end opens on the data module of the warm runs.
 * Today's date is read once and sets the month bounds for the loop as well as the day given to the
 * module, so both sides cover the same period.
 */
#include "bench/StatisticsBench.h"

#include "bench/PairedTimes.h"
#include "bench/PlainFirebird.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "store/WineDM.h"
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

/// The values the statistics read, as plainly as they can lie: the seven texts of every row one
/// after the other in one block, and the two dates in arrays of their own.
struct TPlainValues {
    // The texts follow the column order of the SELECT in ReadPlainValues, and FloorFigures asks
    // for them by that position, 0 for the colour up to 6 for the region.
    static constexpr int kTexts = 7; // colour, country, vintage, rating, price, grape, region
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

// Reads in an attachment and transaction of its own, both gone on return. There is no ORDER BY, so
// rows come in whatever order the engine gives; the counts do not depend on it, and the spend only
// in its rounding.
TPlainValues ReadPlainValues(const std::string& path) {
    TPlainValues values;
    plain::TAttachment att(path);
    plain::TTransaction tra(att);
    att.Select(
        tra, "SELECT COLOUR, COUNTRY, VINTAGE, RATING, PRICE, GRAPE, REGION, PURCHASED, TASTEDATE FROM WINES",
        {}, [&](const std::vector<plain::TValue>& row) {
            for (int i = 0; i < TPlainValues::kTexts; ++i) {
                // Pushed for a null as well, which then reads back as an empty text and keeps the
                // offsets at kTexts per row.
                values.Starts.push_back(static_cast<uint32_t>(values.Texts.size()));
                if (!row[static_cast<size_t>(i)].IsNull)
                    values.Texts.append(row[static_cast<size_t>(i)].Text);
            }
            // Shifts the database's day number to the day zero of TDateTime, so that DecodeDate
            // can take it as it is.
            auto day = [](const plain::TValue& v) {
                return v.IsNull ? INT32_MIN : v.IscDate - kIscDateOfDateTimeZero;
            };
            values.Purchased.push_back(day(row[7]));
            values.Tasted.push_back(day(row[8]));
        });
    values.Starts.push_back(static_cast<uint32_t>(values.Texts.size()));
    return values;
}

/// What the floor works out, enough to check it against the window's figures.
struct TFloorFigures {
    // White, Red, Rose, Sparkling, then everything else in slot 4; CheckSame expects the chart's
    // rows in this order.
    std::array<int64_t, 5> Types{};
    std::array<int64_t, 13> Ratings{}; ///< 0-10, unrated, other
    int64_t Countries = 0, Grapes = 0, Regions = 0;
    double Spend = 0;
    int64_t Tastings = 0;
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
    // The keys are views into v.Texts, so no text is copied. An empty name is a key like any other
    // and counts as one country, grape or region.
    std::unordered_map<std::string_view, int64_t> countries;
    std::unordered_map<std::string_view, Tally> grapes, regions;
    // One slot for each vintage from 0000 to 9999, so the year is its own index.
    std::vector<int64_t> vintages(10000);
    int64_t nv = 0, noVintage = 0, oddVintage = 0, undated = 0, unreadable = 0;
    std::vector<double> spend(10000);
    std::vector<int64_t> bought(10000);
    // Slot 0 is firstMonth. The caller's bounds must not span more than these 36 months, or the
    // index worked out below leaves the array.
    std::array<int64_t, 36> months{};
    static const std::string_view kTypes[] = {"White", "Red", "Rose", "Sparkling"};
    for (size_t r = 0; r < v.Rows(); ++r) {
        const std::string_view colour = Trimmed(v.Text(r, 0));
        // Stays at 4 unless the colour equals a name exactly; an empty colour or another letter
        // case lands there.
        size_t type = 4;
        for (size_t t = 0; t < 4; ++t)
            if (colour == kTypes[t])
                type = t;
        ++f.Types[type];
        ++countries[Trimmed(v.Text(r, 1))];
        const std::string_view vintage = Trimmed(v.Text(r, 2));
        // "2015" adds to slot 2015. Setting bit 32 turns 'N' (78) into 'n' (110), so NV and nv
        // count alike. Other texts, such as a year of three digits, count as odd.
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
        // -1 means no usable score: "07" gives 7, while "11" is above 10 and goes back to -1.
        int score = -1;
        if (!rating.empty() && rating.size() <= 2 &&
            std::all_of(rating.begin(), rating.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            score = rating.size() == 1 ? rating[0] - '0' : (rating[0] - '0') * 10 + rating[1] - '0';
            if (score > 10)
                score = -1;
        }
        // A score is its own slot, an empty rating goes to 11, and text without a usable score,
        // such as "12", goes to 12.
        ++f.Ratings[score >= 0 ? static_cast<size_t>(score) : rating.empty() ? 11 : 12];
        const std::string_view price = Trimmed(v.Text(r, 4));
        // The spend is summed by purchase year, so the price of an undated wine is left out. A
        // dated wine without a price still counts as bought.
        if (v.Purchased[r] == INT32_MIN) {
            ++undated;
        } else {
            int year = 0, month = 0, day = 0;
            DecodeDate(v.Purchased[r], year, month, day);
            ++bought[static_cast<size_t>(year)];
            if (!price.empty()) {
                if (const auto amount = ReadPrice(price))
                    spend[static_cast<size_t>(year)] += *amount;
                else
                    ++unreadable;
            }
        }
        if (v.Tasted[r] != INT32_MIN && v.Tasted[r] >= tastedFrom && v.Tasted[r] <= tastedTo) {
            int year = 0, month = 0, day = 0;
            DecodeDate(v.Tasted[r], year, month, day);
            // With firstMonth 24258 (July 2021), a tasting in June 2024 is month 2024 * 12 + 5 =
            // 24293 and goes to slot 35.
            ++months[static_cast<size_t>(year * 12 + month - 1 - firstMonth)];
        }
        Tally& g = grapes[Trimmed(v.Text(r, 5))];
        Tally& reg = regions[Trimmed(v.Text(r, 6))];
        ++g.count;
        ++reg.count;
        // Wines without a score stay out of rated and sum, so they could not pull an average down.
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
    // These counts are not returned, so they are used here to keep the counting from being
    // optimized away.
    g_sink =
        g_sink + static_cast<double>(nv + noVintage + oddVintage + undated + unreadable + vintages[2000]);
    return f;
}

double Sum(const TStatisticsChart& chart, size_t column, bool skipOthers = false) {
    double sum = 0;
    for (const TStatisticsRow& row : chart.Rows)
        if (!skipOthers || (row.Label != "Other" && row.Label != "(none)"))
            sum += row.Values.at(column);
    return sum;
}

// Finds the charts by title and compares their rows by position, so a renamed chart or a new row
// order has to be followed here.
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
    // Doubles added in another order differ in their last digits, so a spend of 50000 may be off
    // by 0.05. The counts are whole numbers and must match exactly.
    Check(std::abs(spend - floor.Spend) <= 1e-6 * std::max(1.0, floor.Spend),
          "the statistics sum another spend");
    Check(Sum(*ours.Find("Tastings per month"), 0) == static_cast<double>(floor.Tastings),
          "the statistics count another number of tastings");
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
    // Months counted from year 0 step back over a new year without a special case: in March 2024
    // with a span of 12 months, 24290 - 11 = 24279, which is April 2023.
    const int firstMonth = year * 12 + month - 1 - (kTastingMonths - 1);
    const auto tastedFrom = static_cast<int32_t>(EncodeDate(firstMonth / 12, firstMonth % 12 + 1, 1));
    // The day before the first of next month, so the month's length need not be known. In
    // December, year + 1 and 12 % 12 + 1 = 1 give January 1.
    const auto tastedTo = static_cast<int32_t>(EncodeDate(year + (month == 12), month % 12 + 1, 1)) - 1;

    const TRuns runs = TRuns::For(m_wines);
    TPairedTimes cold, warm;
    // Half the load runs, but at least three: 11 gives 5, and 5 gives 3.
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

    // Both sides stay loaded from here on, and the window opens on this module too.
    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
    const TPlainValues values = ReadPlainValues(m_path);
    CheckSame(ComputeWineStatistics(dm->WinesCDS, today),
              FloorFigures(values, tastedFrom, tastedTo, firstMonth));
    // Run 0 brings the data into the caches and is not counted.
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

    // The window as a user opens it: counted, its charts built, shown, painted.
    std::vector<double> paints;
    for (int run = 0; run < 3; ++run) {
        // A new watcher for each window, since Painted is never set back.
        TChartPaint watcher;
        qApp->installEventFilter(&watcher);
        TStopwatch clock;
        auto window = std::make_unique<TStatisticsFrm>(&dm->WinesDS);
        window->show();
        // Paint events are delivered only while the event loop turns. After 120 seconds the wait
        // gives up and the check below throws.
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
