#include "store/WineImport.h"

#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineCsv.h"
#include "store/WinesSchema.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

// ---- SHA-1, for name-based IDs only ---------------------------------------------------------------

std::array<uint8_t, 20> Sha1(std::string_view data) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string msg(data);
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    msg += static_cast<char>(0x80);
    while (msg.size() % 64 != 56)
        msg += '\0';
    for (int i = 7; i >= 0; --i)
        msg += static_cast<char>(bits >> (8 * i));
    auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (size_t chunk = 0; chunk < msg.size(); chunk += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<uint32_t>(static_cast<uint8_t>(msg[chunk + 4 * i])) << 24 |
                   static_cast<uint32_t>(static_cast<uint8_t>(msg[chunk + 4 * i + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(msg[chunk + 4 * i + 2])) << 8 |
                   static_cast<uint32_t>(static_cast<uint8_t>(msg[chunk + 4 * i + 3]));
        for (int i = 16; i < 80; ++i)
            w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else
                f = b ^ c ^ d, k = 0xCA62C1D6;
            const uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// ---- The columns of WINES ---------------------------------------------------------------------------

struct TValue {
    bool IsNull = true;
    std::string Text;
    int Days = 0;
};

size_t Column(const char* name) {
    return WineFieldIndex(name);
}

std::string Trimmed(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return std::string(text.substr(b, e - b));
}

std::string Lower(std::string_view text) {
    std::string r(text);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// ---- The other services' exports --------------------------------------------------------------------

struct TFieldMap {
    const char* Header; ///< as the service writes it (compared without regard to case)
    const char* Column; ///< the field it feeds
    TImportRule Rule;
};

struct TForeignFormat {
    const char* Name;
    std::vector<const char*> Recognised; ///< headers that all must be present
    std::vector<TFieldMap> Map;          ///< every other non-empty column goes into CUSTOMMEMO
};

// The columns of a service's export that the wine's fields take, in the order of the fields.
std::vector<TFieldMap> MapOf(TImportService service) {
    std::vector<TFieldMap> map;
    for (const TWineField& field : WineFields())
        for (const TImportSource& source : field.Imports)
            if (source.Service == service)
                map.push_back({source.Header, field.Name, source.Rule});
    return map;
}

// CellarTracker's CSV exports (List, Bottles, Notes; xlquery.asp ... Format=csv). Column names as in
// VintageGeek/wine-data-layer, config/field_mappings.json and docs/DATA_SOURCE_COMPARISON.md
// (iWine, Type, Color, Category, Size, Currency, Price, Valuation, Vintage, Wine, Locale, Producer,
// Varietal, MasterVarietal, Designation, Vineyard, Country, Region, SubRegion, Appellation,
// StoreName, PurchaseDate, Note, MY, CT, ...). Type combines colour and style ("White - Sparkling").
const TForeignFormat kCellarTracker = {
    "CellarTracker", {"iWine", "Wine", "Vintage"}, MapOf(TImportService::isCellarTracker)};

// Vivino's data download (full_wine_list.csv, cellar.csv). Column names as read by
// lillesand/vivino-airtable-sync, src/main/kotlin/com/winesync/VivinoCsvReader.kt (Winery, Wine name,
// Vintage, Region, Country, Regional wine style, Average rating, ..., Wine type, ...), completed
// with the full list's Scan date, Scan/Review Location, Your rating, Your review, Personal Note,
// Drinking Window, Link to wine, Label image, and user_prices.csv's Wine price.
const TForeignFormat kVivino = {"Vivino", {"Winery", "Wine name"}, MapOf(TImportService::isVivino)};

std::string ColourWord(const std::string& text) {
    const std::string lower = Lower(text);
    if (lower.find("sparkling") != std::string::npos)
        return "Sparkling";
    if (lower.rfind("ros", 0) == 0)
        return "Rose"; // Rosé, in any encoding
    if (lower.rfind("red", 0) == 0)
        return "Red";
    if (lower.rfind("white", 0) == 0)
        return "White";
    return text;
}

// Days of a date as the services write it; nullopt when it is no date.
std::optional<int> ServiceDate(const std::string& text) {
    std::string date = text.substr(0, text.find_first_of(" T"));
    if (std::optional<int> iso = ParseIsoDate(date))
        return iso;
    int month = 0, day = 0, year = 0;
    char rest = 0;
    if (std::sscanf(date.c_str(), "%d/%d/%d%c", &month, &day, &year, &rest) != 3 || year < 1 || year > 9999)
        return std::nullopt;
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
    return ParseIsoDate(iso);
}

// The leading number of a score ("92", "92.5", "93+", "4,5"); nullopt when there is none.
std::optional<double> Score(const std::string& text) {
    std::string number;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || ((c == '.' || c == ',') && !number.empty()))
            number += c == ',' ? '.' : c;
        else
            break;
    }
    if (number.empty())
        return std::nullopt;
    return std::strtod(number.c_str(), nullptr);
}

// ---- The import -------------------------------------------------------------------------------------

class TImporter {
public:
    TImporter(FbAttachment& att, FbTransaction& tra, const std::string& path, const TImportProgress& progress)
        : m_att(att), m_tra(tra), m_path(path), m_progress(progress), m_columns(WinesColumns()) {}

    TImportSummary Run() {
        std::string text = ReadFile();
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3); // a spreadsheet's byte order mark
        std::vector<TCsvField> header = ReadHeader(text);
        if (m_foreign && !IsValidUtf8(text)) {
            text = Windows1252ToUtf8(text);
            m_summary.FromWindows1252 = true;
            header = ReadHeader(text);
        }
        ReadExistingIds();
        FbStatement insert(m_att, m_tra, InsertWineSql());
        TCsvReader reader(text);
        std::vector<TCsvField> fields;
        reader.Next(fields); // the header
        std::vector<TValue> row(m_columns.size());
        uint64_t rows = 0;
        while (Next(reader, fields)) {
            if (fields.size() != header.size())
                Fail(reader.RecordLine(), "wrong column count: " + std::to_string(fields.size()) +
                                              " fields where the header has " +
                                              std::to_string(header.size()));
            for (TValue& v : row)
                v = TValue();
            if (m_foreign)
                MapForeign(header, fields, row, reader.RecordLine());
            else
                MapJournal(fields, row, reader.RecordLine());
            const uint64_t cut = CutToColumns(row);
            if (m_ids.count(IdKey(row[0].Text))) {
                ++m_summary.Skipped;
            } else {
                Insert(insert, row);
                m_ids.insert(IdKey(row[0].Text));
                ++m_summary.Imported;
                m_summary.CutTexts += cut;
            }
            if (++rows % 1024 == 0)
                Report(reader.Position(), text.size(), rows);
        }
        Report(text.size(), text.size(), rows);
        return m_summary;
    }

private:
    [[noreturn]] void Fail(size_t line, const std::string& reason) {
        throw EImportError(m_path, line, reason);
    }

    std::string ReadFile() {
        std::ifstream in(m_path, std::ios::binary);
        if (!in)
            throw Exception("cannot read " + m_path + ": " + std::strerror(errno));
        std::ostringstream ss;
        ss << in.rdbuf();
        if (in.bad())
            throw Exception("cannot read " + m_path + ": " + std::strerror(errno));
        return std::move(ss).str();
    }

    bool Next(TCsvReader& reader, std::vector<TCsvField>& fields) {
        try {
            return reader.Next(fields);
        } catch (const ECsvError& e) {
            Fail(e.Line(), e.Reason());
        }
    }

    // Reads the header and decides the format.
    std::vector<TCsvField> ReadHeader(std::string_view text) {
        TCsvReader reader(text);
        std::vector<TCsvField> header;
        if (!Next(reader, header))
            Fail(1, "the file is empty");
        bool journal = header.size() == m_columns.size();
        for (size_t i = 0; journal && i < header.size(); ++i)
            journal = header[i].Text == m_columns[i].Name;
        if (journal) {
            m_summary.Format = "journal";
            m_foreign = nullptr;
            return header;
        }
        for (const TForeignFormat* format : {&kCellarTracker, &kVivino}) {
            bool all = true;
            for (const char* name : format->Recognised)
                all = all && HeaderIndex(header, name) >= 0;
            if (all) {
                m_summary.Format = format->Name;
                m_foreign = format;
                return header;
            }
        }
        std::string first;
        for (size_t i = 0; i < header.size() && i < 4; ++i)
            first += (i ? "," : "") + header[i].Text;
        Fail(reader.RecordLine(), "unknown header (" + first + (header.size() > 4 ? ",..." : "") +
                                      "): not a journal, CellarTracker or Vivino export");
    }

    static int HeaderIndex(const std::vector<TCsvField>& header, const char* name) {
        const std::string wanted = Lower(name);
        for (size_t i = 0; i < header.size(); ++i)
            if (Lower(Trimmed(header[i].Text)) == wanted)
                return static_cast<int>(i);
        return -1;
    }

    void ReadExistingIds() {
        FbStatement select(m_att, m_tra,
                           "SELECT " + QuoteIdentifier("ID") + " FROM " + QuoteIdentifier("WINES"));
        std::unique_ptr<FbCursor> cursor = select.Open(m_tra);
        while (cursor->Fetch())
            if (!cursor->Values()[0].IsNull)
                m_ids.emplace(IdKey(cursor->Values()[0].Text));
    }

    // An ID as the journal tells it from others: its column is fixed-width, so the blanks that pad
    // it, and any a file brings at its end, do not count.
    static std::string IdKey(std::string_view id) {
        while (!id.empty() && id.back() == ' ')
            id.remove_suffix(1);
        return std::string(id);
    }

    void MapJournal(const std::vector<TCsvField>& fields, std::vector<TValue>& row, size_t line) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const TCsvField& f = fields[i];
            TValue& v = row[i];
            if (m_columns[i].Kind == TColumnKind::ckDate) {
                if (f.Text.empty())
                    continue;
                std::optional<int> days = ParseIsoDate(f.Text);
                if (!days)
                    Fail(line, m_columns[i].Name + ": \"" + f.Text + "\" is no date (YYYY-MM-DD)");
                v.IsNull = false;
                v.Days = *days;
            } else if (!f.Text.empty() || f.Quoted) {
                v.IsNull = false;
                v.Text = f.Text;
            }
        }
        TValue& id = row[0];
        if (!id.IsNull)
            id.Text = IdKey(id.Text);
        // Cut, an ID would find another wine, or none.
        if (id.Text.size() > static_cast<size_t>(m_columns[0].Length))
            Fail(line, m_columns[0].Name + ": \"" + id.Text + "\" is longer than " +
                           std::to_string(m_columns[0].Length) + " bytes");
        if (id.IsNull || id.Text.empty())
            id = {false, ContentId(fields), 0}; // a wine must be found again by its ID
    }

    void MapForeign(const std::vector<TCsvField>& header, const std::vector<TCsvField>& fields,
                    std::vector<TValue>& row, size_t line) {
        std::vector<bool> used(fields.size(), false);
        std::string notes, memo, rating;
        auto set = [&](const char* column, std::string text) {
            TValue& v = row[Column(column)];
            v.IsNull = false;
            v.Text = std::move(text);
        };
        for (const TFieldMap& m : m_foreign->Map) {
            const int index = HeaderIndex(header, m.Header);
            if (index < 0)
                continue;
            const std::string value = Trimmed(fields[index].Text);
            // A column that only stands in for an earlier one keeps its value in CUSTOMMEMO when
            // that one was there.
            if (m.Rule == TImportRule::irIfEmpty && !value.empty() && !row[Column(m.Column)].IsNull)
                continue;
            used[index] = true;
            if (value.empty())
                continue;
            switch (m.Rule) {
            case TImportRule::irText:
            case TImportRule::irIfEmpty:
                set(m.Column, value);
                break;
            case TImportRule::irColour:
                set(m.Column, ColourWord(value));
                break;
            case TImportRule::irDate: {
                std::optional<int> days = ServiceDate(value);
                if (!days)
                    Fail(line, std::string(m.Header) + ": \"" + value + "\" is no date");
                TValue& v = row[Column(m.Column)];
                v.IsNull = false;
                v.Days = *days;
                break;
            }
            case TImportRule::irScore100:
            case TImportRule::irStars5: {
                const bool stars = m.Rule == TImportRule::irStars5;
                rating += std::string("Original rating (") + m.Header + "): " + value +
                          (stars ? " of 5 stars" : " of 100 points");
                const std::optional<double> score = Score(value);
                if (score && *score >= 0 && *score <= (stars ? 5 : 100))
                    set(m.Column,
                        std::to_string(static_cast<int>(std::lround(stars ? *score * 2 : *score / 10))));
                break;
            }
            case TImportRule::irAppend:
                notes += (notes.empty() ? "" : "\r\n\r\n") + value;
                break;
            }
        }
        if (!rating.empty())
            notes += (notes.empty() ? "" : "\r\n\r\n") + rating;
        if (!notes.empty())
            set("NOTES", notes);
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string value = Trimmed(fields[i].Text);
            if (!used[i] && !value.empty())
                memo += (memo.empty() ? "" : "\r\n") + Trimmed(header[i].Text) + ": " + value;
        }
        if (!memo.empty())
            set("CUSTOMMEMO", memo);
        row[0] = {false, ContentId(fields), 0};
    }

    // The ID of a row that brings none: made from the format and the row's fields, and from how
    // often the same row came before in this file, so that each row of a file keeps its ID over
    // repeated imports and two equal rows (two bottles of one wine) remain two wines.
    std::string ContentId(const std::vector<TCsvField>& fields) {
        std::string key = m_summary.Format;
        for (const TCsvField& f : fields) {
            key += '\x1F';
            key += f.Text;
        }
        const int seen = m_seenRows[key]++;
        return NameGuid(key + '\x1E' + std::to_string(seen));
    }

    uint64_t CutToColumns(std::vector<TValue>& row) {
        uint64_t cut = 0;
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].Kind == TColumnKind::ckText && !row[i].IsNull)
                cut += CutToWidth(row[i].Text, static_cast<size_t>(m_columns[i].Length));
        return cut;
    }

    void Insert(FbStatement& insert, const std::vector<TValue>& row) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int index = static_cast<int>(i);
            const TValue& v = row[i];
            if (v.IsNull) {
                insert.SetNull(index);
                continue;
            }
            switch (m_columns[i].Kind) {
            case TColumnKind::ckDate:
                insert.SetDate(index, v.Days);
                break;
            case TColumnKind::ckTextBlob:
                insert.SetBlob(index, m_tra, v.Text);
                break;
            default:
                insert.SetText(index, v.Text);
            }
        }
        insert.Execute(m_tra);
    }

    void Report(uint64_t done, uint64_t total, uint64_t rows) {
        if (m_progress && !m_progress(done, total, rows))
            throw EImportCancelled();
    }

    FbAttachment& m_att;
    FbTransaction& m_tra;
    std::string m_path;
    const TImportProgress& m_progress;
    const std::vector<TColumnInfo>& m_columns;
    const TForeignFormat* m_foreign = nullptr;
    TImportSummary m_summary;
    std::unordered_set<std::string> m_ids;
    std::unordered_map<std::string, int> m_seenRows;
};

std::string Plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

std::string NameGuid(std::string_view name) {
    // RFC 4122 version 5 in a namespace of the journal's own (itself a version 5 UUID of its name).
    static const std::array<uint8_t, 20> space = Sha1("Korvane Duze Vidizod wine journal");
    std::array<uint8_t, 20> digest =
        Sha1(std::string(reinterpret_cast<const char*>(space.data()), 16) + std::string(name));
    digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "{";
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text + '}';
}

std::string DescribeImport(const TImportSummary& s) {
    std::string text =
        "Imported " + Plural(s.Imported, "wine", "wines") + " from a " + s.Format + " CSV file";
    if (s.FromWindows1252)
        text += " (Windows-1252, converted to UTF-8)";
    text += ": " + std::to_string(s.Skipped) + " skipped (ID already in the journal), " +
            Plural(s.CutTexts, "text", "texts") + " cut to fit.";
    return text;
}

TImportSummary ImportWines(FbAttachment& att, FbTransaction& tra, const std::string& path,
                           const TImportProgress& progress) {
    return TImporter(att, tra, path, progress).Run();
}
