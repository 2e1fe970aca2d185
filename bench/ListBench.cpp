#include "bench/ListBench.h"

#include "bench/ChildProcess.h"
#include "bench/Measure.h"
#include "bench/PairedTimes.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "platform/core/Exceptions.h"
#include "platform/db/RowOrder.h"
#include "platform/db/TextFold.h"
#include "platform/db/TextSearch.h"
#include "store/WineCls.h"
#include "store/WineDM.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {
volatile size_t g_listSink = 0;

/// One column's values of every wine in the list's order by name, as plain strings.
std::vector<std::string> ColumnTexts(TWineDataModule& dm, const char* column) {
    const TField* field = dm.WinesCDS.FieldByName(column);
    std::vector<std::string> texts(static_cast<size_t>(dm.WinesCDS.RecordCount()));
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = dm.WinesCDS.TextAt(static_cast<int>(i), field);
    return texts;
}

/// The floor of a sort: (key, row) pairs of the numbers the texts hold (texts without one after
/// every number), sorted by std::sort; rows are positions in the order by name, so ties keep it.
size_t SortPairs(const std::vector<std::string>& texts, std::vector<std::pair<double, int32_t>>& pairs,
                 bool parse) {
    if (parse) {
        pairs.resize(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            double v = 0;
            if (!NumberInText(texts[i], v))
                v = 1e300;
            pairs[i] = {v, static_cast<int32_t>(i)};
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs.size();
}

void MeasureSort(TWineDataModule& dm, int wines, int runs, TResultTable& results) {
    std::cout << wines << " wines: sort by price" << std::endl;
    const std::vector<std::string> prices = ColumnTexts(dm, "PRICE");
    TPairedTimes cold, warm;
    std::vector<std::pair<double, int32_t>> pairs;
    for (int run = 0; run <= runs; ++run) {
        dm.SortBy("", TSortDirection::None);
        // Cold: the first sort by the column, from the order by name; the floor reads and parses
        // its keys. Warm: the same again, right after; the floor's pairs are at hand and shuffled
        // back into row order.
        double ours = Timed([&] { dm.SortBy("PRICE", TSortDirection::Ascending); });
        double floor = Timed([&] { g_listSink = g_listSink + SortPairs(prices, pairs, true); });
        Check(dm.WinesCDS.RecordCount() == wines, "the sorted list lost wines");
        double before = -1e308;
        bool ordered = true;
        for (int i = 0; i < std::min(wines, 2000); ++i) {
            double v = 0;
            if (!NumberInText(dm.WinesCDS.TextAt(i, dm.WinesCDS.FieldByName("PRICE")), v))
                break;
            ordered = ordered && v >= before;
            before = v;
        }
        Check(ordered, "the list is not in the order of prices");
        if (run > 0)
            cold.Add(ours, floor);
        dm.SortBy("PRICE", TSortDirection::Descending);
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        ours = Timed([&] { dm.SortBy("PRICE", TSortDirection::Ascending); });
        floor = Timed([&] { g_listSink = g_listSink + SortPairs(prices, pairs, false); });
        if (run > 0)
            warm.Add(ours, floor);
    }
    dm.SortBy("", TSortDirection::None);
    results.AddTimes(wines, "Sort by price, cold", cold, 1.3);
    results.AddTimes(wines, "Sort by price, warm", warm, 1.3);
}

/// The floor of the find box: every searched text of every row in one block (a zero byte after
/// each value), and where each row's texts start.
struct TFindTexts {
    std::string bytes;
    std::vector<size_t> starts;
};

TFindTexts FindTexts(TWineDataModule& dm) {
    std::vector<const TField*> fields;
    for (int i = 0; i < dm.WinesCDS.FieldCount(); ++i)
        if (const TWineField* f = FindWineField(dm.WinesCDS.Fields(i)->FieldName); f && f->FreeText)
            fields.push_back(dm.WinesCDS.Fields(i));
    TFindTexts t;
    for (int row = 0; row < dm.WinesCDS.RecordCount(); ++row) {
        t.starts.push_back(t.bytes.size());
        for (const TField* f : fields) {
            std::string v = dm.WinesCDS.TextAt(row, f);
            v.erase(v.find_last_not_of(' ') + 1);
            t.bytes += v;
            t.bytes.push_back('\0');
        }
    }
    t.starts.push_back(t.bytes.size());
    return t;
}

/// Rows among `from` (every row when null) whose bytes hold `needle` (small letters), the letters A
/// to Z matching either case: one pass over the bytes where they lie.
void ScanRows(const TFindTexts& t, const std::string& needle, const std::vector<int32_t>* from,
              std::vector<int32_t>& out) {
    out.clear();
    auto test = [&](int32_t row) {
        const char* p = t.bytes.data() + t.starts[static_cast<size_t>(row)];
        const size_t n = t.starts[static_cast<size_t>(row) + 1] - t.starts[static_cast<size_t>(row)];
        if (ContainsFolded(std::string_view(p, n), needle))
            out.push_back(row);
    };
    if (from) {
        for (int32_t row : *from)
            test(row);
    } else {
        for (size_t row = 0; row + 1 < t.starts.size(); ++row)
            test(static_cast<int32_t>(row));
    }
}

void MeasureFind(TWineDataModule& dm, int wines, int runs, TResultTable& results) {
    std::cout << wines << " wines: find as you type" << std::endl;
    const TFindTexts texts = FindTexts(dm);
    // The first word of a name from the middle of the list, plain letters only so that the scan
    // and the find agree on it, typed in small letters.
    std::string word;
    for (int row = wines / 2; row < wines && word.size() < 5; ++row) {
        word = dm.WinesCDS.TextAt(row, dm.WinesCDSWINE);
        word = word.substr(0, word.find(' '));
        if (!std::all_of(word.begin(), word.end(),
                         [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
            word.clear();
    }
    word = FoldText(word);
    Check(word.size() >= 5,
          "no name in the second half of the list starts with a word of five plain letters");
    const std::string first = word.substr(0, 1), fourth = word.substr(0, 4), fifth = word.substr(0, 5);
    TPairedTimes firstTimes, fifthTimes;
    std::vector<int32_t> found, previous;
    for (int run = 0; run <= runs; ++run) {
        dm.FindWines("");
        double ours = Timed([&] { dm.FindWines(first); });
        double floor = Timed([&] { ScanRows(texts, first, nullptr, found); });
        // The scan takes the bytes as they are and the find folds case and accents: it finds at
        // least as many.
        Check(dm.ShownCount() >= static_cast<int>(found.size()) && !found.empty(),
              "the find box shows " + std::to_string(dm.ShownCount()) + " wines, the scan " +
                  std::to_string(found.size()));
        if (run > 0)
            firstTimes.Add(ours, floor);
        dm.FindWines(fourth);
        ScanRows(texts, fourth, nullptr, previous);
        ours = Timed([&] { dm.FindWines(fifth); });
        floor = Timed([&] { ScanRows(texts, fifth, &previous, found); });
        Check(dm.ShownCount() >= static_cast<int>(found.size()) && !found.empty(),
              "the fifth letter shows " + std::to_string(dm.ShownCount()) + " wines, the scan " +
                  std::to_string(found.size()));
        if (run > 0)
            fifthTimes.Add(ours, floor);
    }
    dm.FindWines("");
    results.AddTimes(wines, "Find as you type, first letter", firstTimes, 1.5);
    results.AddTimes(wines, "Find as you type, fifth letter", fifthTimes, 1.5);
}

void MeasureWineFilter(TWineDataModule& dm, int wines, int runs, TResultTable& results) {
    std::cout << wines << " wines: wine filter" << std::endl;
    // Reds, vintage 2015 to 2018, rated 8 or more, never tasted.
    TWineFilter filter;
    filter.Types = {"Red"};
    filter.VintageFrom = 2015;
    filter.VintageTo = 2018;
    filter.RatingFrom = 8;
    filter.NeverTasted = true;
    // The floor's values: read and parsed once, plainly laid out.
    const std::vector<std::string> colours = ColumnTexts(dm, "COLOUR");
    const std::vector<std::string> vintages = ColumnTexts(dm, "VINTAGE");
    const std::vector<std::string> ratings = ColumnTexts(dm, "RATING");
    const TField* tasted = dm.WinesCDS.FieldByName("TASTEDATE");
    std::vector<uint8_t> red(colours.size());
    std::vector<double> vintage(colours.size()), rating(colours.size());
    std::vector<int32_t> tasteDay(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        red[i] = colours[i].rfind("Red", 0) == 0 && colours[i].find_first_not_of(' ', 3) == std::string::npos;
        if (!NumberInText(vintages[i], vintage[i]))
            vintage[i] = -1;
        if (!NumberInText(ratings[i], rating[i]))
            rating[i] = -1;
        tasteDay[i] = dm.WinesCDS.IsNullAt(static_cast<int>(i), tasted)
                          ? 0
                          : static_cast<int32_t>(dm.WinesCDS.DateTimeAt(static_cast<int>(i), tasted));
    }
    TPairedTimes times;
    std::vector<int32_t> rows;
    for (int run = 0; run <= runs; ++run) {
        dm.SetWineFilter(TWineFilter{});
        const double ours = Timed([&] { dm.SetWineFilter(filter); });
        const double floor = Timed([&] {
            rows.clear();
            for (size_t i = 0; i < red.size(); ++i)
                if (red[i] && vintage[i] >= 2015 && vintage[i] <= 2018 && rating[i] >= 8 && tasteDay[i] == 0)
                    rows.push_back(static_cast<int32_t>(i));
        });
        Check(dm.ShownCount() == static_cast<int>(rows.size()),
              "the wine filter shows " + std::to_string(dm.ShownCount()) + " wines, the loop finds " +
                  std::to_string(rows.size()));
        if (run > 0)
            times.Add(ours, floor);
    }
    dm.SetWineFilter(TWineFilter{});
    results.AddTimes(wines, "Wine filter: type, vintage, rating, never tasted", times, 2.0);
}
} // namespace

void MeasureListViews(TWineDataModule& dm, int wines, int runs, TResultTable& results) {
    // What the list keeps beside the rows to sort, find and filter quickly: built by the first of
    // each, measured against the bytes of the texts the find box searches.
    ReleaseFreedHeap();
    const double before = static_cast<double>(ResidentBytes());
    TWineFilter filter;
    filter.VintageFrom = 2015;
    filter.RatingFrom = 8;
    filter.PriceFrom = 10;
    filter.PurchasedFrom = 1;
    filter.NeverTasted = true;
    dm.SortBy("PRICE", TSortDirection::Ascending);
    const double firstFind = Timed([&] { dm.FindWines("a"); });
    dm.SetWineFilter(filter);
    dm.ClearFilter();
    dm.SortBy("", TSortDirection::None);
    ReleaseFreedHeap();
    const double after = static_cast<double>(ResidentBytes());
    const TFindTexts texts = FindTexts(dm);
    TResult memory;
    memory.Wines = wines;
    memory.Measure = "Resident memory of the list's caches, per row (floor: searched bytes)";
    memory.Measured = (after - before) / wines;
    memory.Floor = static_cast<double>(texts.bytes.size()) / wines;
    memory.Ratio = memory.Measured / memory.Floor;
    memory.Unit = TResult::TUnit::BytesPerRow;
    memory.Runs = 1;
    memory.Judge = TResult::TJudge::Reported;
    results.Add(memory);
    // The first find after a load folds every searched text once; the floor scans them as they are.
    std::vector<int32_t> found;
    const double scan = Timed([&] { ScanRows(texts, "a", nullptr, found); });
    results.Add({wines, "Find as you type, the first after a load (folds every text)", firstFind, scan,
                 firstFind / scan, 0, TResult::TUnit::Seconds, 1, TResult::TJudge::Reported, ""});

    MeasureSort(dm, wines, runs, results);
    MeasureFind(dm, wines, runs, results);
    MeasureWineFilter(dm, wines, runs, results);
}
