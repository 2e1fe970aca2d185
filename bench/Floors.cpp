#include "bench/Floors.h"

#include "bench/PlainFirebird.h"
#include "bench/Stopwatch.h"

#include <array>

TFetchFloor FetchEveryRow(const std::string& databasePath) {
    return FetchEveryRow(databasePath, "SELECT * FROM WINES");
}

TFetchFloor FetchEveryRow(const std::string& databasePath, const std::string& select) {
    TStopwatch clock;
    plain::TAttachment att(databasePath);
    const double attach = clock.Seconds();
    // The time stops before the transaction ends and the detach.
    TFetchFloor floor = FetchEveryRow(att, select);
    floor.Seconds += attach;
    return floor;
}

TFetchFloor FetchEveryRow(plain::TAttachment& att, const std::string& select) {
    TFetchFloor floor;
    TStopwatch clock;
    plain::TTransaction tra(att);
    size_t bytes = 0;
    floor.Rows = static_cast<int>(att.Select(tra, select, {}, [&](const std::vector<plain::TValue>& values) {
        for (const plain::TValue& v : values)
            if (!v.IsNull)
                bytes += v.IsDate         ? sizeof(int32_t)
                         : v.IntBytes > 0 ? static_cast<size_t>(v.IntBytes)
                                          : v.Text.size();
    }));
    floor.Seconds = clock.Seconds();
    floor.ValueBytes = static_cast<double>(bytes);
    return floor;
}

TColourCode ColourCode(std::string_view colour) {
    if (colour == "White")
        return ccWhite;
    if (colour == "Red")
        return ccRed;
    if (colour == "Rose")
        return ccRose;
    if (colour == "Sparkling")
        return ccSparkling;
    return ccOther;
}

TBrowseRows ReadBrowseRows(const std::string& databasePath) {
    TBrowseRows rows;
    plain::TAttachment att(databasePath);
    plain::TTransaction tra(att);
    att.Select(tra, "SELECT WINE, VINEYARD, NOTES, REGION, SUPPLIER, COLOUR FROM WINES", {},
               [&](const std::vector<plain::TValue>& values) {
                   for (size_t i = 0; i < 5; ++i) {
                       rows.Texts.append(values[i].Text);
                       rows.Texts.push_back('\0');
                   }
                   rows.Colours.push_back(values[5].IsNull ? ccOther : ColourCode(values[5].Text));
               });
    return rows;
}

namespace {
constexpr std::array<unsigned char, 256> FoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}
constexpr std::array<unsigned char, 256> kFold = FoldTable();
} // namespace

bool TextsContain(const std::string& texts, const std::string& needle) {
    if (needle.empty() || needle.size() > texts.size())
        return false;
    std::string folded(needle);
    for (char& c : folded)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    const auto* p = reinterpret_cast<const unsigned char*>(texts.data());
    const auto* n = reinterpret_cast<const unsigned char*>(folded.data());
    const size_t m = folded.size();
    const size_t last = texts.size() - m;
    // A match never spans two texts: the zero byte between them is in no needle.
    for (size_t i = 0; i <= last; ++i) {
        if (kFold[p[i]] != n[0])
            continue;
        size_t j = 1;
        while (j < m && kFold[p[i + j]] == n[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

void RowsOfColour(const std::vector<uint8_t>& colours, TColourCode code, std::vector<int32_t>& rows) {
    rows.clear();
    const size_t n = colours.size();
    if (code == ccOther) {
        rows.resize(n);
        for (size_t i = 0; i < n; ++i)
            rows[i] = static_cast<int32_t>(i);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        if (colours[i] == code)
            rows.push_back(static_cast<int32_t>(i));
}
