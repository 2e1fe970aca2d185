#include "store/WineImportHistory.h"

#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WineHistoryWriter.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

// How a column of a history export becomes part of a tasting or a movement.
enum class THistoryRule {
    hrText,     ///< the value, cut to its column
    hrDate,     ///< a date of the service's (or YYYY-MM-DD in the journal's own files)
    hrScore100, ///< 100-point score -> 0-10 rating, the original kept in the note
    hrStars5,   ///< 5-star rating -> 0-10 rating, the original kept in the note
    hrCount,    ///< the bottles of the movement, a whole number
    hrKind,     ///< how a bottle left: drunk, given away, lost
};

struct THistoryMap {
    const char* Header;
    const char* Column; ///< of TASTINGS or CELLAR_LOG, as the field table names it
    THistoryRule Rule;
};

struct THistoryFormat {
    const char* Name;
    TWineTable Table;
    std::vector<const char*> Recognised; ///< headers that all must be present
    /// The file's column naming the wine: the service's wine ID (kept in the wine's memo as
    /// "iWine: 123" when its list was imported) or the journal's own ID; nullptr: the importer's row.
    const char* WineKey;
    /// The file's own ID of a row (CellarTracker's iNote); nullptr or empty: the row's content.
    const char* RowKey;
    const char* Kind; ///< of a movement unless a hrKind column says
    int Count;        ///< bottles per row unless a hrCount column says
    std::vector<THistoryMap> Map;
    bool Ours = false;        ///< the journal's own export: keys and origins as the file holds them
    TForeignFormat Service{}; ///< the service's names and date order; Name empty for ours
    /// A row that is more than one event: each part maps it once (a bottle bought, and drunk).
    std::vector<THistoryFormat> Parts = {};
    const char* Tag = "";             ///< the part's word in the row's origin ("bought")
    bool Optional = false;            ///< a part a row may well not have (a bottle still in the cellar)
    const char* SkipHeader = nullptr; ///< rows whose value here is SkipValue are no event yet
    const char* SkipValue = "";
};

namespace {

using H = THistoryRule;

TForeignFormat ServiceOf(const char* service, const std::vector<const char*>& recognised,
                         const std::vector<THistoryMap>& map) {
    TForeignFormat format{service, recognised, {}};
    for (const THistoryMap& m : map)
        format.Map.push_back(
            {m.Header, m.Column, m.Rule == H::hrDate ? TImportRule::irDate : TImportRule::irText});
    return format;
}

THistoryFormat Service(THistoryFormat format, const char* service) {
    format.Service = ServiceOf(service, format.Recognised, format.Map);
    return format;
}

// CellarTracker's exports of the user's own history (xlquery.asp Table=Notes, Table=Consumed,
// Table=Purchase). Column names as its exports write them: iNote, iWine, TastingDate, Rating,
// TastingNotes; iConsumed, iWine, Consumed, ShortType, Price, ConsumptionNote; iPurchase, iWine,
// PurchaseDate, StoreName, Price, Quantity, PurchaseNote. Each row names its wine by iWine.
THistoryFormat CtNotes() {
    return Service({"CellarTracker tasting notes",
                    TWineTable::twTastings,
                    {"iNote", "iWine", "TastingDate"},
                    "iWine",
                    "iNote",
                    "",
                    0,
                    {{"TastingDate", "Tasted", H::hrDate},
                     {"Rating", "Rating", H::hrScore100},
                     {"TastingNotes", "Notes", H::hrText}}},
                   "CellarTracker");
}

THistoryFormat CtConsumed() {
    return Service({"CellarTracker consumed bottles",
                    TWineTable::twCellarLog,
                    {"iConsumed", "iWine"},
                    "iWine",
                    "iConsumed",
                    kDrunk,
                    -1,
                    {{"Consumed", "Moved", H::hrDate},
                     {"ShortType", "Kind", H::hrKind},
                     {"Price", "Price", H::hrText},
                     {"ConsumptionNote", "Note", H::hrText}}},
                   "CellarTracker");
}

THistoryFormat CtPurchases() {
    return Service({"CellarTracker purchases",
                    TWineTable::twCellarLog,
                    {"iPurchase", "iWine", "PurchaseDate"},
                    "iWine",
                    "iPurchase",
                    kBought,
                    1,
                    {{"PurchaseDate", "Moved", H::hrDate},
                     {"Quantity", "Bottles", H::hrCount},
                     {"Price", "Price", H::hrText},
                     {"StoreName", "Source", H::hrText},
                     {"PurchaseNote", "Note", H::hrText}}},
                   "CellarTracker");
}

// CellarTracker's bottles export (Table=Bottles): a row per bottle ever owned (BottleState 1 in the
// cellar, 0 gone, -1 ordered and not there yet) with its purchase (PurchaseDate, Store, BottleCost,
// Quantity, PurchaseNote) and, once it left, its consumption (ConsumptionDate, ShortType,
// ConsumptionNote); a bottle may bring its Barcode.
THistoryFormat CtBottles() {
    const std::vector<const char*> recognised = {"BottleState", "iWine", "PurchaseDate"};
    THistoryFormat in = Service({"CellarTracker bottles",
                                 TWineTable::twCellarLog,
                                 recognised,
                                 "iWine",
                                 "Barcode",
                                 kBought,
                                 1,
                                 {{"PurchaseDate", "Moved", H::hrDate},
                                  {"Quantity", "Bottles", H::hrCount},
                                  {"BottleCost", "Price", H::hrText},
                                  {"StoreName", "Source", H::hrText},
                                  {"PurchaseNote", "Note", H::hrText}}},
                                "CellarTracker");
    in.Tag = "bought";
    THistoryFormat out = Service({"CellarTracker bottles",
                                  TWineTable::twCellarLog,
                                  recognised,
                                  "iWine",
                                  "Barcode",
                                  kDrunk,
                                  -1,
                                  {{"ConsumptionDate", "Moved", H::hrDate},
                                   {"ShortType", "Kind", H::hrKind},
                                   {"ConsumptionNote", "Note", H::hrText}}},
                                 "CellarTracker");
    out.Tag = "out";
    out.Optional = true;
    THistoryFormat bottles = in;
    bottles.Map.insert(bottles.Map.end(), out.Map.begin(), out.Map.end()); // every date, for their order
    bottles = Service(bottles, "CellarTracker");
    bottles.Tag = "";
    bottles.Parts = {in, out};
    bottles.SkipHeader = "BottleState";
    bottles.SkipValue = "-1";
    return bottles;
}

// Vivino's list of the user's wines (full_wine_list.csv) holds the user's own rating and review of
// each with the day the label was scanned; each such row is also a tasting of the wine it makes.
THistoryFormat Vivino() {
    return Service({"Vivino",
                    TWineTable::twTastings,
                    {"Winery", "Wine name"},
                    nullptr,
                    nullptr,
                    "",
                    0,
                    {{"Scan date", "Tasted", H::hrDate},
                     {"Your rating", "Rating", H::hrStars5},
                     {"Your review", "Notes", H::hrText},
                     {"Scan/Review Location", "Occasion", H::hrText}}},
                   "Vivino");
}

// The journal's own tastings and bottles exports: the wine's ID, its name, the table's key, then
// the table's columns, all by their names in the field table.
THistoryFormat Ours(TWineTable table, const char* name) {
    const TOwnedTable& owned = OwnedTable(table);
    THistoryFormat format{name, table, {owned.Key, "WINE_ID"}, "WINE_ID", owned.Key, "", 0, {}, true};
    for (const TWineField* field : TableFields(table)) {
        if (field->TastingNumber || field->MovementNumber || std::strcmp(field->Name, "Wine_Id") == 0)
            continue; // the order written is the journal's to give
        const THistoryRule rule = field->IsDate() ? H::hrDate : field->MovementCount ? H::hrCount : H::hrText;
        format.Map.push_back({field->Name, field->Name, rule});
    }
    return format;
}

const std::vector<THistoryFormat>& HistoryFormats() {
    // The journal's own first; of the services', the more particular first (a consumed bottle names
    // its tasting note's iNote too).
    static const std::vector<THistoryFormat> formats = {Ours(TWineTable::twTastings, "journal tastings"),
                                                        Ours(TWineTable::twCellarLog, "journal bottles"),
                                                        CtConsumed(),
                                                        CtPurchases(),
                                                        CtBottles(),
                                                        CtNotes()};
    return formats;
}

// The file's column of a header of `format`: by the service's names, or by ours as the header
// writes them (any case).
int HeaderIndex(const THistoryFormat& format, const std::vector<TCsvField>& header, const char* name) {
    if (!format.Ours)
        return ServiceHeaderIndex(format.Service, header, name);
    const std::string wanted = LowerCaseAscii(name);
    for (size_t i = 0; i < header.size(); ++i)
        if (LowerCaseAscii(TrimmedText(header[i].Text)) == wanted)
            return static_cast<int>(i);
    return -1;
}

// CellarTracker's words for how a bottle left the cellar ("Drank", "Drank from my cellar", "Gave
// away as a gift", "Spoiled", "Missing or presumed drunk").
const char* KindOf(const std::string& text) {
    const std::string lower = LowerCaseAscii(text);
    for (const char* word : {"gift", "gave", "donat", "sold"})
        if (lower.find(word) != std::string::npos)
            return kGiven;
    for (const char* word : {"spoil", "broke", "lost", "defect"})
        if (lower.find(word) != std::string::npos)
            return kBroken;
    return kDrunk;
}

// The days the date pickers take: 1900 to 2100.
bool InPickerRange(int days) {
    static const int first = *ParseIsoDate("1900-01-01"), last = *ParseIsoDate("2100-12-31");
    return days >= first && days <= last;
}

// A header as the file writes it: ours in the column names' upper case.
std::string HeaderName(const THistoryFormat& format, const char* header) {
    std::string name = header;
    if (format.Ours)
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    return name;
}

[[noreturn]] void Fail(const THistoryFile& file, size_t line, const std::string& reason) {
    throw EImportError(file.Path, line, reason);
}

std::string ContentKey(const THistoryFormat& format, const std::vector<TCsvField>& fields) {
    std::string key = std::string(format.Name) + format.Tag;
    for (const TCsvField& f : fields) {
        key += '\x1F';
        key += f.Text;
    }
    return key;
}

} // namespace

const THistoryFormat* RecogniseHistory(const std::vector<TCsvField>& header) {
    for (const THistoryFormat& format : HistoryFormats()) {
        bool all = true;
        for (const char* name : format.Recognised)
            all = all && HeaderIndex(format, header, name) >= 0;
        if (all)
            return &format;
    }
    return nullptr;
}

const char* HistoryFormatName(const THistoryFormat& format) {
    return format.Name;
}

const TForeignFormat* HistoryService(const THistoryFormat& format) {
    return format.Ours ? nullptr : &format.Service;
}

const THistoryFormat& VivinoTastings() {
    static const THistoryFormat format = Vivino();
    return format;
}

// ---- Reading ----------------------------------------------------------------------------------------

bool AddHistoryRecord(THistoryWriter& writer, const THistoryFormat& format, const THistoryFile& file,
                      const std::vector<TCsvField>& fields, size_t line, const std::string& wineId) {
    const bool tasting = format.Table == TWineTable::twTastings;
    TTasting t;
    TMovement m;
    t.WineID = m.WineID = wineId;
    m.Kind = format.Kind;
    m.Count = format.Count;
    std::string original; // the service's own rating, kept in the note
    bool holds = false;   // anything beside the date
    bool dated = false;
    for (const THistoryMap& map : format.Map) {
        const int index = HeaderIndex(format, file.Header, map.Header);
        if (index < 0)
            continue;
        const std::string value = TrimmedText(fields[static_cast<size_t>(index)].Text);
        if (value.empty())
            continue;
        const TWineField* field = FindHistoryField(format.Table, map.Column);
        if (!field)
            continue;
        switch (map.Rule) {
        case H::hrDate: {
            const std::optional<int> days =
                file.Dates ? ParseServiceDate(value, file.Dates->Order()) : ParseIsoDate(value);
            if (!days)
                Fail(file, line,
                     file.Dates
                         ? file.Dates->NoDateReason(map.Header, value)
                         : HeaderName(format, map.Header) + ": \"" + value + "\" is no date (YYYY-MM-DD)");
            if (!InPickerRange(*days))
                Fail(file, line,
                     HeaderName(format, map.Header) + ": " + FormatIsoDate(*days) +
                         " is not between 1900 and 2100");
            (tasting ? t.*field->TastingDate : m.*field->MovementDate) = *days;
            dated = true;
            break;
        }
        case H::hrScore100:
        case H::hrStars5: {
            const bool stars = map.Rule == H::hrStars5;
            original = std::string("Original rating (") + map.Header + "): " + value +
                       (stars ? " of 5 stars" : " of 100 points");
            const std::optional<double> score = Score(value);
            if (score && *score >= 0 && *score <= (stars ? 5 : 100))
                t.*field->TastingText = std::to_string(std::lround(stars ? *score * 2 : *score / 10));
            holds = true;
            break;
        }
        case H::hrCount: {
            char* end = nullptr;
            const long count = std::strtol(value.c_str(), &end, 10);
            if (*end || count == 0 || count > 100000 || count < -100000 || (!format.Ours && count < 0))
                Fail(file, line,
                     HeaderName(format, map.Header) + ": \"" + value + "\" is no count of bottles");
            m.*field->MovementCount = static_cast<int>(count);
            break;
        }
        case H::hrKind:
            m.*field->MovementText = KindOf(value);
            break;
        case H::hrText: {
            std::string text = value;
            if (field->Width > 0 && CutToWidth(text, static_cast<size_t>(field->Width)))
                ++writer.Summary().CutTexts;
            (tasting ? t.*field->TastingText : m.*field->MovementText) = std::move(text);
            holds = true;
            break;
        }
        }
    }
    if (!original.empty())
        t.Notes += (t.Notes.empty() ? "" : "\r\n\r\n") + original;
    if (!dated && !format.Ours)
        return false; // a row of the service's without its day is no event to keep
    if (!dated && !tasting)
        for (const THistoryMap& map : format.Map)
            if (map.Rule == H::hrDate)
                Fail(file, line, HeaderName(format, map.Header) + " is empty: a movement has its day");
    if (!tasting &&
        std::find(MovementKinds().begin(), MovementKinds().end(), m.Kind) == MovementKinds().end()) {
        std::string kinds;
        for (const std::string& kind : MovementKinds())
            kinds += (kinds.empty() ? "" : ", ") + kind;
        Fail(file, line, "\"" + m.Kind + "\" is no kind of movement (" + kinds + ")");
    }
    if (format.Ours) {
        const int key = HeaderIndex(format, file.Header, format.RowKey);
        std::string own = TrimmedText(fields[static_cast<size_t>(key)].Text);
        if (own.empty())
            Fail(file, line, std::string(format.RowKey) + " is empty: each row is found again by its key");
        (tasting ? t.Key : m.Key) = std::move(own);
    } else {
        if (tasting && !holds)
            return false; // a scan without a rating or a review
        const int key = format.RowKey ? HeaderIndex(format, file.Header, format.RowKey) : -1;
        const std::string own = key >= 0 ? TrimmedText(fields[static_cast<size_t>(key)].Text) : "";
        (tasting ? t.Origin : m.Origin) =
            own.empty()
                ? std::string(format.Service.Name) + " " + NameGuid(writer.Seen(ContentKey(format, fields)))
                : std::string(format.Service.Name) + " " + format.RowKey + " " + own +
                      (*format.Tag ? " " : "") + format.Tag;
    }
    if (tasting)
        writer.AddTasting(std::move(t));
    else
        writer.AddMovement(std::move(m));
    return true;
}

namespace {

// The wines a history file names: by the service's wine ID, which the wine's memo keeps as
// "iWine: 123" since its list was imported, or by the journal's own ID.
class TWineFinder {
public:
    TWineFinder(FbAttachment& att, FbTransaction& tra, const THistoryFormat& format)
        : m_att(att), m_tra(tra), m_format(format) {}

    /// The journal's ID of the wine `key` names; empty when it holds none.
    std::string Find(const std::string& key) {
        if (key.empty())
            return {};
        if (m_format.Ours)
            return HoldsId(key) ? key : std::string();
        if (!m_read)
            ReadServiceIds();
        const auto it = m_byServiceId.find(key);
        return it == m_byServiceId.end() ? std::string() : it->second;
    }

private:
    bool HoldsId(const std::string& id) {
        if (const auto it = m_known.find(id); it != m_known.end())
            return it->second;
        if (!m_select)
            m_select = std::make_unique<FbStatement>(m_att, m_tra,
                                                     "SELECT 1 FROM " + QuoteIdentifier("WINES") + " WHERE " +
                                                         QuoteIdentifier("ID") + " = ?");
        m_select->SetText(0, id);
        return m_known[id] = m_select->Open(m_tra)->Fetch();
    }

    void ReadServiceIds() {
        m_read = true;
        const std::string prefix = LowerCaseAscii(m_format.WineKey) + ":";
        FbStatement select(m_att, m_tra,
                           "SELECT " + QuoteIdentifier("ID") + ", " + QuoteIdentifier("CUSTOMMEMO") +
                               " FROM " + QuoteIdentifier("WINES") + " WHERE " +
                               QuoteIdentifier("CUSTOMMEMO") + " CONTAINING CAST(? AS VARCHAR(60))");
        select.SetText(0, m_format.WineKey);
        std::unique_ptr<FbCursor> cursor = select.Open(m_tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            if (v[0].IsNull || v[1].IsNull)
                continue;
            const std::string_view memo = v[1].Text;
            for (size_t start = 0; start < memo.size();) {
                size_t end = memo.find('\n', start);
                if (end == std::string_view::npos)
                    end = memo.size();
                const std::string line = TrimmedText(memo.substr(start, end - start));
                if (LowerCaseAscii(line.substr(0, prefix.size())) == prefix)
                    m_byServiceId.emplace(TrimmedText(std::string_view(line).substr(prefix.size())),
                                          TrimmedText(v[0].Text));
                start = end + 1;
            }
        }
    }

    FbAttachment& m_att;
    FbTransaction& m_tra;
    const THistoryFormat& m_format;
    bool m_read = false;
    std::unordered_map<std::string, std::string> m_byServiceId;
    std::unique_ptr<FbStatement> m_select;
    std::unordered_map<std::string, bool> m_known;
};

} // namespace

void ImportHistory(FbAttachment& att, FbTransaction& tra, const THistoryFormat& format,
                   const THistoryFile& file, TImportSummary& summary) {
    THistoryWriter writer(att, tra, summary);
    TWineFinder wines(att, tra, format);
    const int wineColumn = HeaderIndex(format, file.Header, format.WineKey);
    TCsvReader reader(file.Text, file.Delimiter);
    std::vector<TCsvField> fields;
    auto next = [&]() {
        try {
            return reader.Next(fields);
        } catch (const ECsvError& e) {
            Fail(file, e.Line(), e.Reason());
        }
    };
    next(); // the header
    uint64_t rows = 0;
    while (next()) {
        const size_t line = reader.RecordLine();
        if (fields.size() != file.Header.size())
            Fail(file, line,
                 "wrong column count: " + std::to_string(fields.size()) + " fields where the header has " +
                     std::to_string(file.Header.size()));
        uint64_t& skipped =
            format.Table == TWineTable::twTastings ? summary.TastingsSkipped : summary.MovementsSkipped;
        const std::string wineId = wines.Find(TrimmedText(fields[static_cast<size_t>(wineColumn)].Text));
        const int skip = format.SkipHeader ? HeaderIndex(format, file.Header, format.SkipHeader) : -1;
        if (wineId.empty()) {
            // Never a tasting or a movement of a wine the journal does not hold.
            ++summary.WithoutWine;
            ++skipped;
        } else if (skip >= 0 && TrimmedText(fields[static_cast<size_t>(skip)].Text) == format.SkipValue) {
            ++skipped;
        } else if (format.Parts.empty()) {
            if (!AddHistoryRecord(writer, format, file, fields, line, wineId))
                ++skipped;
        } else {
            for (const THistoryFormat& part : format.Parts)
                if (!AddHistoryRecord(writer, part, file, fields, line, wineId) && !part.Optional)
                    ++skipped;
        }
        if (++rows % 1024 == 0 && file.Progress && !file.Progress(reader.Position(), file.Text.size(), rows))
            throw EImportCancelled();
    }
    if (file.Progress && !file.Progress(file.Text.size(), file.Text.size(), rows))
        throw EImportCancelled();
    writer.Finish();
    summary.StrayQuoteLines = reader.StrayQuoteLines();
}
