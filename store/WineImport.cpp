#include "store/WineImport.h"

#include "platform/core/NameGuid.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineCsv.h"
#include "store/WinesSchema.h"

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

// A header name as compared: the services and the spreadsheets that pass their files on write
// "StoreName", "Store Name" and "store_name" for the same column.
std::string HeaderKey(std::string_view name) {
    std::string key;
    for (char c : Trimmed(name))
        if (c != ' ' && c != '_')
            key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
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

// What differs between one export of a service and the next, as data beside the maps above.

// Other names under which a service's exports write a column of its map (or of its recognition).
struct THeaderVariant {
    const char* Format;
    const char* Header; ///< as in the map
    const char* Variant;
};

// CellarTracker's list, bottles, purchases, notes and consumed exports, and its web pages' CSV
// downloads, name some columns each their own way.
const THeaderVariant kHeaderVariants[] = {
    {"CellarTracker", "StoreName", "Store"},
    {"CellarTracker", "Note", "Notes"},
    {"CellarTracker", "TastingNotes", "TastingNote"},
    {"CellarTracker", "PurchaseDate", "Purchased"},
    {"CellarTracker", "ConsumptionDate", "TastingDate"},
    {"CellarTracker", "ConsumptionDate", "Consumed"},
    {"CellarTracker", "MY", "MyScore"},
    {"CellarTracker", "MY", "Rating"},
    {"CellarTracker", "Type", "Color"},
    {"CellarTracker", "Varietal", "MasterVarietal"},
};

// The order in which a service writes the days of its dates; a file whose dates read either way
// is read so. A service not listed writes month first.
struct TServiceDateOrder {
    const char* Format;
    TDateOrder Order;
};

const TServiceDateOrder kServiceDateOrders[] = {
    {"CellarTracker", TDateOrder::doMonthFirst},
    {"Vivino", TDateOrder::doMonthFirst}, // writes YYYY-MM-DD; slashes come from a spreadsheet
};

// Values that a service writes as a code of its own.
struct TValueCode {
    const char* Format;
    const char* Header; ///< as in the map
    const char* Code;
    const char* Value;
};

const TValueCode kValueCodes[] = {
    {"CellarTracker", "Vintage", "1001", "NV"}, // CellarTracker's vintage of a non-vintage wine
};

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
        : m_att(att), m_tra(tra), m_path(path), m_progress(progress), m_columns(JournalColumns()) {}

    TImportSummary Run() {
        std::string text = ReadFile();
        const TFileEncoding encoding = DecodeByteOrderMark(text, &m_summary.OddLastByte);
        m_summary.Encoding = EncodingName(encoding);
        m_summary.Delimiter = m_delimiter = DetectCsvDelimiter(text);
        std::vector<TCsvField> header = ReadHeader(text);
        if (m_foreign && encoding == TFileEncoding::feUtf8 && !IsValidUtf8(text)) {
            text = Windows1252ToUtf8(text);
            m_summary.FromWindows1252 = true;
            m_summary.Encoding = EncodingName(TFileEncoding::feWindows1252);
            header = ReadHeader(text);
        }
        if (m_foreign)
            ChooseDateOrder(text, header);
        ReadExistingIds();
        // Written into, a CELLAR of other column types fails with the engine's words; its values
        // are kept in the memo instead, and the summary says why.
        m_summary.CellarProblem = CellarTableMismatch(m_att, m_tra);
        m_hasCellar = m_summary.CellarProblem.empty() && HasCellarTable(m_att, m_tra);
        FbStatement insert(m_att, m_tra, InsertWineSql());
        if (m_hasCellar)
            m_insertCellar = std::make_unique<FbStatement>(m_att, m_tra, UpsertCellarSql());
        TCsvReader reader(text, m_delimiter);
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
                CountWhereValuesWent(header);
            }
            if (++rows % 1024 == 0)
                Report(reader.Position(), text.size(), rows);
        }
        Report(text.size(), text.size(), rows);
        m_summary.StrayQuoteLines = reader.StrayQuoteLines();
        for (size_t i = 0; i < m_memoColumnSeen.size(); ++i)
            if (m_memoColumnSeen[i])
                m_summary.MemoColumns.push_back(Trimmed(header[i].Text));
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
        TCsvReader reader(text, m_delimiter);
        std::vector<TCsvField> header;
        if (!Next(reader, header))
            Fail(1, "the file is empty");
        // An older file has only the columns of WINES; a newer one the cellar's after them.
        bool journal = header.size() == m_columns.size() || header.size() == WinesColumns().size();
        for (size_t i = 0; journal && i < header.size(); ++i)
            journal = header[i].Text == m_columns[i].Name;
        if (journal) {
            m_summary.Format = "journal";
            m_foreign = nullptr;
            return header;
        }
        for (const TForeignFormat* format : {&kCellarTracker, &kVivino}) {
            m_foreign = format;
            bool all = true;
            for (const char* name : format->Recognised)
                all = all && HeaderIndex(header, name) >= 0;
            if (all) {
                m_summary.Format = format->Name;
                return header;
            }
            m_foreign = nullptr;
        }
        std::string first;
        for (size_t i = 0; i < header.size() && i < 4; ++i)
            first += (i ? "," : "") + header[i].Text;
        Fail(reader.RecordLine(), "unknown header (" + first + (header.size() > 4 ? ",..." : "") +
                                      "): not a journal, CellarTracker or Vivino export");
    }

    // The file's column of a map's header: the first found of its name and then its variants.
    int HeaderIndex(const std::vector<TCsvField>& header, const char* name) const {
        std::vector<std::string> wanted = {HeaderKey(name)};
        for (const THeaderVariant& v : kHeaderVariants)
            if (std::strcmp(v.Format, m_foreign->Name) == 0 && std::strcmp(v.Header, name) == 0)
                wanted.push_back(HeaderKey(v.Variant));
        for (const std::string& key : wanted)
            for (size_t i = 0; i < header.size(); ++i)
                if (HeaderKey(header[i].Text) == key)
                    return static_cast<int>(i);
        return -1;
    }

    // Month-first or day-first, by what the file's own dates allow. When they all read both ways the
    // service's order holds; when some read only one way and some only the other, the first of
    // them decides and the import stops at the first that contradicts it. Dates with dots are
    // day-first wherever they are written, so they neither decide nor contradict the others.
    void ChooseDateOrder(std::string_view text, const std::vector<TCsvField>& header) {
        m_dateOrder = TDateOrder::doMonthFirst;
        for (const TServiceDateOrder& o : kServiceDateOrders)
            if (std::strcmp(o.Format, m_foreign->Name) == 0)
                m_dateOrder = o.Order;
        std::vector<int> dates;
        for (const TFieldMap& m : m_foreign->Map)
            if (m.Rule == TImportRule::irDate)
                if (const int index = HeaderIndex(header, m.Header); index >= 0)
                    dates.push_back(index);
        if (dates.empty())
            return;
        TCsvReader reader(text, m_delimiter);
        std::vector<TCsvField> fields;
        Next(reader, fields); // the header
        bool monthOnly = false, dayOnly = false, eitherWay = false, dotted = false;
        while (Next(reader, fields)) {
            if (fields.size() != header.size())
                continue; // refused with its line by the import itself
            for (const int index : dates) {
                const std::string value = Trimmed(fields[index].Text);
                const TDateFit fit = FitServiceDate(value);
                if (fit.Separator == '.') {
                    dotted = dotted || fit.DayFirst;
                    continue;
                }
                if (fit.MonthFirst == fit.DayFirst) {
                    eitherWay = eitherWay || (fit.MonthFirst && fit.Separator);
                    continue; // either way, or no date at all
                }
                if (m_decidingLine == 0) {
                    m_decidingDate = value;
                    m_decidingLine = reader.RecordLine();
                    m_dateOrder = fit.DayFirst ? TDateOrder::doDayFirst : TDateOrder::doMonthFirst;
                }
                (fit.DayFirst ? dayOnly : monthOnly) = true;
            }
        }
        if (!(monthOnly && dayOnly) && (monthOnly || dayOnly))
            m_dateOrder = dayOnly ? TDateOrder::doDayFirst : TDateOrder::doMonthFirst;
        const bool others = monthOnly || dayOnly || eitherWay;
        m_summary.DayFirst = others ? m_dateOrder == TDateOrder::doDayFirst : dotted;
        m_summary.DateOrder = DateOrderSentence(others, dotted);
    }

    // The date order in one plain sentence: which order, and what in the file chose it.
    std::string DateOrderSentence(bool others, bool dotted) const {
        if (!others)
            return dotted ? "Dates were read day first: they are written with dots." : "";
        const bool dayFirst = m_dateOrder == TDateOrder::doDayFirst;
        std::string sentence = std::string("Dates were read ") + (dayFirst ? "day" : "month") + " first";
        if (m_decidingLine) {
            // A date that reads one way only has a number above 12 where the other way wants the month.
            TDateFit fit = FitServiceDate(m_decidingDate);
            const std::string date = m_decidingDate.substr(0, m_decidingDate.find_first_of(" T"));
            const size_t second = date.find(fit.Separator) + 1;
            const std::string month = fit.DayFirst
                                          ? date.substr(0, second - 1)
                                          : date.substr(second, date.find(fit.Separator, second) - second);
            sentence += ": " + date + " has no month " + std::to_string(std::atoi(month.c_str()));
        } else {
            sentence += std::string(": every date reads either way, and ") + m_foreign->Name + " writes " +
                        (dayFirst ? "day" : "month") + " first";
        }
        if (dotted && !dayFirst)
            sentence += "; dates written with dots were read day first";
        return sentence + ".";
    }

    // Why a service's date is refused: no date at all, or one that only the other order reads.
    std::string NoDateReason(const char* header, const std::string& value) const {
        std::string reason = std::string(header) + ": \"" + value + "\" is no date";
        const TDateFit fit = FitServiceDate(value);
        if (fit.MonthFirst || fit.DayFirst)
            reason += std::string(" read ") + (m_summary.DayFirst ? "day" : "month") +
                      " first, the order of \"" + m_decidingDate + "\" on line " +
                      std::to_string(m_decidingLine);
        return reason;
    }

    void CountWhereValuesWent(const std::vector<TCsvField>& header) {
        m_summary.ToColumns += m_rowToColumns;
        m_summary.ToNotes += m_rowToNotes;
        m_summary.ToMemo += m_rowMemo.size();
        m_memoColumnSeen.resize(header.size(), false);
        for (const size_t index : m_rowMemo)
            m_memoColumnSeen[index] = true;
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
        for (size_t i = 0; i < fields.size() && i < m_columns.size(); ++i) {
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
            } else if (IsCellar(i)) {
                // An empty cellar value is no value; one the table cannot take refuses the file.
                const std::string value = Trimmed(f.Text);
                if (value.empty())
                    continue;
                if (CellarNumber(i) && !CellarValue(i, value, line))
                    Fail(line, m_columns[i].Name + ": \"" + value + "\" is no whole number");
                v.IsNull = false;
                v.Text = value;
            } else if (!f.Text.empty() || f.Quoted) {
                v.IsNull = false;
                v.Text = f.Text;
            }
        }
        if (!m_hasCellar)
            MoveCellarToMemo(row);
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
        m_rowToColumns = m_rowToNotes = 0;
        m_rowMemo.clear();
        auto put = [&](const char* column, std::string text) {
            TValue& v = row[Column(column)];
            v.IsNull = false;
            v.Text = std::move(text);
        };
        auto set = [&](const char* column, std::string text) { // a value into a column of its own
            put(column, std::move(text));
            ++m_rowToColumns;
        };
        if (m_mapColumns.empty()) // the same for every row
            for (const TFieldMap& m : m_foreign->Map)
                m_mapColumns.push_back(HeaderIndex(header, m.Header));
        for (size_t k = 0; k < m_foreign->Map.size(); ++k) {
            const TFieldMap& m = m_foreign->Map[k];
            const int index = m_mapColumns[k];
            if (index < 0)
                continue;
            std::string value = Trimmed(fields[index].Text);
            // Without its table the cellar's columns go to CUSTOMMEMO, as they always did.
            if (!m_hasCellar && IsCellar(Column(m.Column)))
                continue;
            // A column that only stands in for an earlier one keeps its value in CUSTOMMEMO when
            // that one was there.
            if (m.Rule == TImportRule::irIfEmpty && !value.empty() && !row[Column(m.Column)].IsNull)
                continue;
            used[index] = true;
            if (value.empty())
                continue;
            for (const TValueCode& code : kValueCodes)
                if (std::strcmp(code.Format, m_foreign->Name) == 0 &&
                    std::strcmp(code.Header, m.Header) == 0 && value == code.Code)
                    value = code.Value;
            switch (m.Rule) {
            case TImportRule::irText:
            case TImportRule::irIfEmpty:
                set(m.Column, value);
                break;
            case TImportRule::irColour:
                set(m.Column, ColourWord(value));
                break;
            case TImportRule::irDate: {
                std::optional<int> days = ParseServiceDate(value, m_dateOrder);
                if (!days)
                    Fail(line, NoDateReason(m.Header, value));
                TValue& v = row[Column(m.Column)];
                v.IsNull = false;
                v.Days = *days;
                ++m_rowToColumns;
                break;
            }
            case TImportRule::irScore100:
            case TImportRule::irStars5: {
                const bool stars = m.Rule == TImportRule::irStars5;
                rating += std::string("Original rating (") + m.Header + "): " + value +
                          (stars ? " of 5 stars" : " of 100 points");
                ++m_rowToNotes;
                const std::optional<double> score = Score(value);
                if (score && *score >= 0 && *score <= (stars ? 5 : 100))
                    set(m.Column,
                        std::to_string(static_cast<int>(std::lround(stars ? *score * 2 : *score / 10))));
                break;
            }
            case TImportRule::irAppend:
                notes += (notes.empty() ? "" : "\r\n\r\n") + value;
                ++m_rowToNotes;
                break;
            case TImportRule::irCount:
            case TImportRule::irSizeMl:
            case TImportRule::irYear:
            case TImportRule::irYearFrom:
            case TImportRule::irYearTo:
                // A value the cellar cannot take is kept in the memo rather than lost.
                if (std::optional<std::string> number = CellarRuleValue(m.Rule, value)) {
                    set(m.Column, *number);
                } else {
                    used[index] = false;
                }
                break;
            }
        }
        if (!rating.empty())
            notes += (notes.empty() ? "" : "\r\n\r\n") + rating;
        if (!notes.empty())
            put("NOTES", notes);
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string value = Trimmed(fields[i].Text);
            if (!used[i] && !value.empty()) {
                memo += (memo.empty() ? "" : "\r\n") + Trimmed(header[i].Text) + ": " + value;
                m_rowMemo.push_back(i);
            }
        }
        if (!memo.empty())
            put("CUSTOMMEMO", memo);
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

    bool IsCellar(size_t column) const { return column >= WinesColumns().size(); }
    bool CellarNumber(size_t column) const {
        const std::string_view type = WineFields()[column].SqlType;
        return type == "INTEGER" || type == "SMALLINT";
    }
    // A journal file's cellar number as the table takes it: bottles 0 or more, a size above 0,
    // a year 1 to 9999.
    bool CellarValue(size_t column, const std::string& value, size_t) const {
        if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const long number = std::strtol(value.c_str(), nullptr, 10);
        return std::string_view(WineFields()[column].SqlType) == "INTEGER" || (number >= 1 && number <= 9999);
    }

    static std::optional<std::string> CellarRuleValue(TImportRule rule, const std::string& value) {
        // The whole numbers the text holds, in order ("2024 - 2030", "1.5L" gives 1 and 5).
        std::vector<long> numbers;
        std::string digits;
        for (size_t i = 0; i <= value.size(); ++i) {
            if (i < value.size() && value[i] >= '0' && value[i] <= '9') {
                digits += value[i];
            } else if (!digits.empty()) {
                numbers.push_back(digits.size() > 9 ? -1 : std::strtol(digits.c_str(), nullptr, 10));
                digits.clear();
            }
        }
        auto year = [](long y) -> std::optional<std::string> {
            if (y < 1000 || y > 9999)
                return std::nullopt;
            return std::to_string(y);
        };
        switch (rule) {
        case TImportRule::irCount: {
            if (numbers.size() != 1 || numbers[0] < 0 ||
                value.find_first_not_of("0123456789 ") != std::string::npos)
                return std::nullopt;
            return std::to_string(numbers[0]);
        }
        case TImportRule::irSizeMl: {
            // "750ml", "75cl", "1.5L", "1,5 l", "750": millilitres.
            const std::string lower = Lower(value);
            char* end = nullptr;
            std::string number = lower;
            for (char& c : number)
                if (c == ',')
                    c = '.';
            const double amount = std::strtod(number.c_str(), &end);
            if (end == number.c_str() || amount <= 0)
                return std::nullopt;
            std::string unit = Trimmed(std::string_view(end));
            double ml = amount;
            if (unit == "l" || unit == "liter" || unit == "litre")
                ml = amount * 1000;
            else if (unit == "cl")
                ml = amount * 10;
            else if (!unit.empty() && unit != "ml")
                return std::nullopt;
            if (ml < 1 || ml > 100000)
                return std::nullopt;
            return std::to_string(std::lround(ml));
        }
        case TImportRule::irYear:
            return numbers.size() == 1 ? year(numbers[0]) : std::nullopt;
        case TImportRule::irYearFrom:
            return numbers.empty() || numbers.size() > 2 ? std::nullopt : year(numbers.front());
        case TImportRule::irYearTo:
            return numbers.empty() || numbers.size() > 2 ? std::nullopt : year(numbers.back());
        default:
            return std::nullopt;
        }
    }

    // A journal without CELLAR keeps a file's cellar values in the memo, as "COLUMN: value".
    void MoveCellarToMemo(std::vector<TValue>& row) {
        std::string memo;
        for (size_t i = WinesColumns().size(); i < m_columns.size(); ++i)
            if (!row[i].IsNull) {
                memo += (memo.empty() ? "" : "\r\n") + m_columns[i].Name + ": " + row[i].Text;
                row[i] = TValue();
            }
        if (memo.empty())
            return;
        TValue& target = row[Column("CUSTOMMEMO")];
        target.Text += (target.IsNull || target.Text.empty() ? "" : "\r\n") + memo;
        target.IsNull = false;
    }

    uint64_t CutToColumns(std::vector<TValue>& row) {
        uint64_t cut = 0;
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].Kind == TColumnKind::ckText && !row[i].IsNull)
                cut += CutToWidth(row[i].Text, static_cast<size_t>(m_columns[i].Length));
        return cut;
    }

    void Insert(FbStatement& insert, const std::vector<TValue>& row) {
        const size_t wines = WinesColumns().size();
        for (size_t i = 0; i < wines; ++i) {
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
        bool cellar = false;
        for (size_t i = wines; i < m_columns.size(); ++i)
            cellar = cellar || !row[i].IsNull;
        if (!cellar || !m_insertCellar)
            return;
        m_insertCellar->SetText(0, row[0].Text);
        for (size_t i = wines; i < m_columns.size(); ++i) {
            const int index = static_cast<int>(i - wines + 1);
            if (row[i].IsNull)
                m_insertCellar->SetNull(index);
            else
                m_insertCellar->SetText(index, row[i].Text);
        }
        // A bottle is 750 ml unless the file says otherwise.
        const size_t size = WineFieldIndex("Size_Ml");
        if (row[size].IsNull)
            m_insertCellar->SetText(static_cast<int>(size - wines + 1), "750");
        m_insertCellar->Execute(m_tra);
    }

    void Report(uint64_t done, uint64_t total, uint64_t rows) {
        if (m_progress && !m_progress(done, total, rows))
            throw EImportCancelled();
    }

    FbAttachment& m_att;
    FbTransaction& m_tra;
    std::string m_path;
    const TImportProgress& m_progress;
    const std::vector<TColumnInfo>& m_columns; ///< every field's, WINES's then CELLAR's
    bool m_hasCellar = false;
    std::unique_ptr<FbStatement> m_insertCellar;
    const TForeignFormat* m_foreign = nullptr;
    char m_delimiter = ',';
    TDateOrder m_dateOrder = TDateOrder::doMonthFirst;
    std::string m_decidingDate; ///< the first date that reads only one way, and its line
    size_t m_decidingLine = 0;
    uint64_t m_rowToColumns = 0, m_rowToNotes = 0; ///< of the row being mapped
    std::vector<size_t> m_rowMemo;                 ///< the row's columns that went to the memo
    std::vector<bool> m_memoColumnSeen;
    std::vector<int> m_mapColumns; ///< the file's column of each entry of the map, or -1
    TImportSummary m_summary;
    std::unordered_set<std::string> m_ids;
    std::unordered_map<std::string, int> m_seenRows;
};

std::string Plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

std::string NameGuid(std::string_view name) {
    // A namespace of the journal's own, made from its name.
    static const TGuidBytes space = GuidNamespace("Korvane Duze Vidizod wine journal");
    return NameGuid(space, name);
}

std::string DescribeImport(const TImportSummary& s) {
    std::string text =
        "Imported " + Plural(s.Imported, "wine", "wines") + " from a " + s.Format + " CSV file";
    std::vector<std::string> how;
    if (s.Delimiter == ';')
        how.emplace_back("semicolon-separated");
    else if (s.Delimiter == '\t')
        how.emplace_back("tab-separated");
    if (s.FromWindows1252 || s.Encoding.rfind("UTF-16", 0) == 0)
        how.push_back((s.FromWindows1252 ? std::string("Windows-1252") : s.Encoding) +
                      ", converted to UTF-8");
    for (size_t i = 0; i < how.size(); ++i)
        text += (i ? "; " : " (") + how[i] + (i + 1 == how.size() ? ")" : "");
    text += ": " + std::to_string(s.Skipped) + " skipped (ID already in the journal), " +
            Plural(s.CutTexts, "text", "texts") + " cut to fit.";
    if (s.Format != "journal") { // a journal file has every value in its own column
        text += " " + Plural(s.ToColumns, "value", "values") + " went into their columns, " +
                std::to_string(s.ToNotes) + " into the notes and " + std::to_string(s.ToMemo) +
                " into the memo";
        const size_t kNamed = 12;
        for (size_t i = 0; i < s.MemoColumns.size() && i < kNamed; ++i)
            text += (i ? ", " : " (") + s.MemoColumns[i];
        if (!s.MemoColumns.empty())
            text += s.MemoColumns.size() > kNamed ? ", ...)" : ")";
        text += ".";
    }
    if (!s.CellarProblem.empty())
        text += " " + s.CellarProblem + " Any cellar values were kept in the memo.";
    if (!s.DateOrder.empty())
        text += " " + s.DateOrder;
    if (s.OddLastByte)
        text += " The file's last byte was left out: it is half a UTF-16 character.";
    if (!s.StrayQuoteLines.empty()) {
        const size_t kNamed = 10, n = s.StrayQuoteLines.size();
        text += n == 1 ? " A quote inside an unquoted field was kept as a character on line "
                       : " Quotes inside unquoted fields were kept as characters on lines ";
        for (size_t i = 0; i < n && i < kNamed; ++i)
            text += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + std::to_string(s.StrayQuoteLines[i]);
        if (n > kNamed)
            text += " and " + std::to_string(n - kNamed) + " more";
        text += ".";
    }
    return text;
}

TImportSummary ImportWines(FbAttachment& att, FbTransaction& tra, const std::string& path,
                           const TImportProgress& progress) {
    return TImporter(att, tra, path, progress).Run();
}
