#include "store/WineImportServices.h"

#include "platform/core/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A header name as compared: the services and the spreadsheets that pass their files on write
// "StoreName", "Store Name" and "store_name" for the same column.
std::string HeaderKey(std::string_view name) {
    std::string key;
    for (char c : TrimmedText(name))
        if (c != ' ' && c != '_')
            key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
}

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

} // namespace

const std::vector<const TForeignFormat*>& ForeignFormats() {
    static const std::vector<const TForeignFormat*> formats = {&kCellarTracker, &kVivino};
    return formats;
}

int ServiceHeaderIndex(const TForeignFormat& format, const std::vector<TCsvField>& header, const char* name) {
    std::vector<std::string> wanted = {HeaderKey(name)};
    for (const THeaderVariant& v : kHeaderVariants)
        if (std::strcmp(v.Format, format.Name) == 0 && std::strcmp(v.Header, name) == 0)
            wanted.push_back(HeaderKey(v.Variant));
    for (const std::string& key : wanted)
        for (size_t i = 0; i < header.size(); ++i)
            if (HeaderKey(header[i].Text) == key)
                return static_cast<int>(i);
    return -1;
}

const TForeignFormat* RecogniseService(const std::vector<TCsvField>& header) {
    for (const TForeignFormat* format : ForeignFormats()) {
        bool all = true;
        for (const char* name : format->Recognised)
            all = all && ServiceHeaderIndex(*format, header, name) >= 0;
        if (all)
            return format;
    }
    return nullptr;
}

std::string ServiceValue(const TForeignFormat& format, const char* header, std::string value) {
    for (const TValueCode& code : kValueCodes)
        if (std::strcmp(code.Format, format.Name) == 0 && std::strcmp(code.Header, header) == 0 &&
            value == code.Code)
            return code.Value;
    return value;
}

std::string ColourWord(const std::string& text) {
    const std::string lower = LowerCaseAscii(text);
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

std::optional<std::string> CellarRuleValue(TImportRule rule, const std::string& value) {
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
        const std::string lower = LowerCaseAscii(value);
        char* end = nullptr;
        std::string number = lower;
        for (char& c : number)
            if (c == ',')
                c = '.';
        const double amount = std::strtod(number.c_str(), &end);
        if (end == number.c_str() || amount <= 0)
            return std::nullopt;
        std::string unit = TrimmedText(std::string_view(end));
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

void TServiceDates::Choose(std::string_view text, char delimiter, const TForeignFormat& format,
                           const std::vector<TCsvField>& header) {
    m_order = TDateOrder::doMonthFirst;
    for (const TServiceDateOrder& o : kServiceDateOrders)
        if (std::strcmp(o.Format, format.Name) == 0)
            m_order = o.Order;
    std::vector<int> dates;
    for (const TFieldMap& m : format.Map)
        if (m.Rule == TImportRule::irDate)
            if (const int index = ServiceHeaderIndex(format, header, m.Header); index >= 0)
                dates.push_back(index);
    if (dates.empty())
        return;
    TCsvReader reader(text, delimiter);
    std::vector<TCsvField> fields;
    reader.Next(fields); // the header
    bool monthOnly = false, dayOnly = false, eitherWay = false, dotted = false;
    while (reader.Next(fields)) {
        if (fields.size() != header.size())
            continue; // refused with its line by the import itself
        for (const int index : dates) {
            const std::string value = TrimmedText(fields[index].Text);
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
                m_order = fit.DayFirst ? TDateOrder::doDayFirst : TDateOrder::doMonthFirst;
            }
            (fit.DayFirst ? dayOnly : monthOnly) = true;
        }
    }
    if (!(monthOnly && dayOnly) && (monthOnly || dayOnly))
        m_order = dayOnly ? TDateOrder::doDayFirst : TDateOrder::doMonthFirst;
    const bool others = monthOnly || dayOnly || eitherWay;
    m_dayFirst = others ? m_order == TDateOrder::doDayFirst : dotted;
    m_sentence = OrderSentence(format.Name, others, dotted);
}

// The date order in one plain sentence: which order, and what in the file chose it.
std::string TServiceDates::OrderSentence(const char* service, bool others, bool dotted) const {
    if (!others)
        return dotted ? "Dates were read day first: they are written with dots." : "";
    const bool dayFirst = m_order == TDateOrder::doDayFirst;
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
        sentence += std::string(": every date reads either way, and ") + service + " writes " +
                    (dayFirst ? "day" : "month") + " first";
    }
    if (dotted && !dayFirst)
        sentence += "; dates written with dots were read day first";
    return sentence + ".";
}

std::string TServiceDates::NoDateReason(const char* header, const std::string& value) const {
    std::string reason = std::string(header) + ": \"" + value + "\" is no date";
    const TDateFit fit = FitServiceDate(value);
    if (fit.MonthFirst || fit.DayFirst)
        reason += std::string(" read ") + (m_dayFirst ? "day" : "month") + " first, the order of \"" +
                  m_decidingDate + "\" on line " + std::to_string(m_decidingLine);
    return reason;
}
