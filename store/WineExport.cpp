#include "store/WineExport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbClient.h"
#include "store/WineCellar.h"
#include "store/WineCls.h"
#include "store/WineCsv.h"
#include "store/WineCsvPictures.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace {

// The output file, written in large pieces beside the file it replaces, which stays as it was
// until the new one is complete.
class TOutFile {
public:
    explicit TOutFile(const std::string& path) : m_file(path) {}
    std::string& Buffer() { return m_buffer; }
    // Called after a whole row is appended, so the buffer may pass 1 MiB (1,048,576 bytes) by up
    // to the length of that row.
    void FlushIfFull() {
        if (m_buffer.size() >= (1u << 20))
            Flush();
    }
    // The last rows are usually still below the flush limit, so they must be written before the
    // commit. When a writer raises, this is never reached and nothing is committed.
    void Close() {
        Flush();
        m_file.Commit();
    }

private:
    void Flush() {
        m_file.Write(m_buffer);
        // Empties the same string object, so the reference a writer took from Buffer() before its
        // loop stays valid.
        m_buffer.clear();
    }
    TReplacingFile m_file;
    std::string m_buffer;
};

// A text a spreadsheet would take for a formula gets a leading apostrophe, which the spreadsheet
// shows as text (the rule OWASP gives for CSV injection).
void AppendSpreadsheetField(std::string& out, std::string_view text) {
    // The emptiness test must come first, since text[0] is read next. "-5 degrees" becomes "'-5
    // degrees", while "5-10" is left alone because the first character alone decides.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
        AppendCsvField(out, "'" + std::string(text));
    else
        AppendCsvField(out, text);
}

// The title a person reads over a field's column: the grid's, or the caption where the grid shows
// none; the own fields under the user's names. A grid title that shortens the caption ("Drink" over
// the whole drinking window) gives way to it, which says what this one column holds.
std::string SpreadsheetTitle(const TWineField& field, const std::vector<std::string>& ownLabels) {
    if (field.OwnLabel)
        return FieldCaption(field, ownLabels);
    const std::string_view grid = field.GridTitle, caption = field.Caption;
    if (grid.empty() || (caption.size() > grid.size() && caption.substr(0, grid.size()) == grid))
        return field.Caption;
    return field.GridTitle;
}

void WriteCsv(FbAttachment& att, FbTransaction& tra, TOutFile& file, const TExportOptions& options,
              uint64_t& count) {
    // Every field in the field table's order: WINES's, then the cellar's (empty for a journal without it).
    const std::vector<TColumnInfo>& columns = JournalColumns();
    const bool forSpreadsheets = options.ForSpreadsheets;
    std::string& out = file.Buffer();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            out += ',';
        if (forSpreadsheets)
            AppendSpreadsheetField(out, SpreadsheetTitle(WineFields()[i], options.OwnLabels));
        else
            AppendCsvField(out, columns[i].Name);
    }
    std::optional<TCsvPictureColumns> pictures;
    if (!options.PicturesDir.empty()) {
        pictures.emplace(att, tra, options.PicturesDir);
        pictures->AppendHeader(out);
    }
    const size_t id = WineFieldIndex("ID");
    out += "\r\n";
    FbStatement select(att, tra, SelectJournalSql(att, tra));
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& values = cursor->Values();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                out += ',';
            const TColumnValue& v = values[i];
            if (v.IsNull)
                continue;
            if (columns[i].Kind == TColumnKind::ckDate)
                out += FormatIsoDate(v.Days);
            else if (forSpreadsheets)
                AppendSpreadsheetField(out, v.Text);
            else
                AppendCsvField(out, v.Text);
        }
        if (pictures)
            pictures->AppendRow(out, values[id].Text);
        out += "\r\n";
        ++count;
        file.FlushIfFull();
    }
}

void AppendHtml(std::string& out, std::string_view text) {
    // Declared outside the if because `text` is a view that may be pointed at it; it has to live
    // until the loop ends.
    std::string converted;
    if (!IsValidUtf8(text)) {
        converted = Windows1252ToUtf8(text);
        text = converted;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // A lone CR is a line break too, but in a CR LF pair it is dropped, so "a\r\nb" yields one
        // <br> and not two.
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                break; // the LF that follows makes the break
            [[fallthrough]];
        case '\n':
            out += "<br>";
            break;
        default:
            // Bytes of multi-byte UTF-8 characters pass through here unchanged; none of them can
            // equal the ASCII characters tested above.
            out += c;
        }
    }
}

// The days of a date column as YYYY-MM-DD; empty for NULL.
std::string DateText(const TColumnValue& v) {
    return v.IsNull ? std::string() : FormatIsoDate(v.Days);
}

// ---- The wine's history ----------------------------------------------------------------------------

bool HasTable(FbAttachment& att, FbTransaction& tra, const char* name) {
    FbStatement select(att, tra, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    select.SetText(0, name);
    return select.Open(tra)->Fetch();
}

// The history table's columns but the wine's ID, in table order: what a row holds beside its wine.
std::vector<const TWineField*> HistoryColumns(TWineTable table) {
    std::vector<const TWineField*> fields;
    for (const TWineField* f : TableFields(table))
        if (f->TastingText != &TTasting::WineID && f->MovementText != &TMovement::WineID)
            fields.push_back(f);
    return fields;
}

// Every row of a history table: the wine's ID, its name (or NULL), the row's key, then HistoryColumns() as
// texts (numbers cast, dates as dates); by wine, then by date and the order written.
std::string SelectHistorySql(TWineTable table, bool newestFirst, bool withName) {
    const TOwnedTable& owned = OwnedTable(table);
    const std::string wineId = "H." + QuoteIdentifier("WINE_ID");
    // The list has the names already; a file of the history names each wine.
    const std::string name = withName ? "(SELECT FIRST 1 W." + QuoteIdentifier("WINE") + " FROM " +
                                            QuoteIdentifier("WINES") + " W WHERE W." + QuoteIdentifier("ID") +
                                            " = " + wineId + ")"
                                      : std::string("NULL");
    std::string sql = "SELECT " + wineId + ", " + name + ", H." + QuoteIdentifier(owned.Key);
    std::string date, entered;
    for (const TWineField* f : HistoryColumns(table)) {
        const std::string column = "H." + QuoteIdentifier(f->ColumnName());
        const std::string_view type = f->SqlType;
        if (f->Kind != TColumnKind::ckText || type.rfind("CHAR", 0) == 0 || type.rfind("VARCHAR", 0) == 0)
            sql += ", " + column;
        else
            sql += ", CAST(" + column + " AS VARCHAR(" + std::to_string(std::max(f->Width, 1)) + "))";
        if (f->IsDate())
            date = column;
        if (f->TastingNumber || f->MovementNumber)
            entered = column;
    }
    const char* order = newestFirst ? " DESC" : "";
    sql += " FROM " + QuoteIdentifier(owned.Name) + " H ORDER BY " + wineId;
    for (const std::string& column : {date, entered})
        if (!column.empty())
            sql += ", " + column + order;
    return sql;
}

// A history row's value into the member of its record that the field names.
template <class R> void Fill(R& record, const TWineField& f, const TColumnValue& v) {
    if (v.IsNull)
        return;
    if constexpr (std::is_same_v<R, TTasting>) {
        if (f.TastingText)
            record.*f.TastingText = std::string(v.Text);
        else if (f.TastingDate)
            record.*f.TastingDate = v.Days;
    } else {
        if (f.MovementText)
            record.*f.MovementText = std::string(v.Text);
        else if (f.MovementDate)
            record.*f.MovementDate = v.Days;
        else if (f.MovementCount)
            record.*f.MovementCount = std::atoi(std::string(v.Text).c_str());
    }
}

void WriteHistoryCsv(FbAttachment& att, FbTransaction& tra, TWineTable table, TOutFile& file,
                     uint64_t& count) {
    const std::vector<const TWineField*> columns = HistoryColumns(table);
    std::string& out = file.Buffer();
    AppendCsvField(out, "WINE_ID");
    out += ',';
    AppendCsvField(out, "WINE");
    out += ',';
    AppendCsvField(out, OwnedTable(table).Key);
    for (const TWineField* f : columns) {
        out += ',';
        AppendCsvField(out, f->ColumnName());
    }
    out += "\r\n";
    if (!HasTable(att, tra, OwnedTable(table).Name))
        return;
    FbStatement select(att, tra, SelectHistorySql(table, false, true));
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& values = cursor->Values();
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                out += ',';
            const TColumnValue& v = values[i];
            if (v.IsNull)
                continue;
            if (i >= 3 && columns[i - 3]->IsDate())
                out += FormatIsoDate(v.Days);
            else
                AppendCsvField(out, v.Text);
        }
        out += "\r\n";
        ++count;
        file.FlushIfFull();
    }
}

// The HTML lines of each wine's history, by wine ID: its last five tastings and its movements,
// newest first. One pass over each table, whatever the number of wines.
std::unordered_map<std::string, std::string> HistoryHtml(FbAttachment& att, FbTransaction& tra) {
    std::unordered_map<std::string, std::string> tastings, movements;
    for (const TWineTable table : {TWineTable::twTastings, TWineTable::twCellarLog}) {
        if (!HasTable(att, tra, OwnedTable(table).Name))
            continue;
        const std::vector<const TWineField*> columns = HistoryColumns(table);
        FbStatement select(att, tra, SelectHistorySql(table, true, false));
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        std::string wine;
        size_t shown = 0;
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& values = cursor->Values();
            const std::string id(values[0].Text);
            if (id != wine) {
                wine = id;
                shown = 0;
            }
            if (table == TWineTable::twTastings && shown == kTastingsShown)
                continue;
            ++shown;
            std::string line = "<li>";
            if (table == TWineTable::twTastings) {
                TTasting t;
                for (size_t i = 0; i < columns.size(); ++i)
                    Fill(t, *columns[i], values[i + 3]);
                line += t.Tasted ? FormatIsoDate(static_cast<int>(t.Tasted)) + ": " : "";
                AppendHtml(line, TastingLine(t));
                tastings[id] += line + "</li>";
            } else {
                TMovement m;
                for (size_t i = 0; i < columns.size(); ++i)
                    Fill(m, *columns[i], values[i + 3]);
                line += m.Date ? FormatIsoDate(static_cast<int>(m.Date)) + ": " : "";
                AppendHtml(line, MovementLine(m));
                movements[id] += line + "</li>";
            }
        }
    }
    for (auto& [id, list] : tastings)
        list = "<b>Tastings</b><ul>" + list + "</ul>";
    for (auto& [id, list] : movements)
        tastings[id] += "<b>Bottles</b><ul>" + list + "</ul>";
    return tastings;
}

void WriteHtml(FbAttachment& att, FbTransaction& tra, TOutFile& file, uint64_t& count,
               const std::vector<std::string>& ownLabels) {
    // The list's columns and the lines of the tasting sheet under a wine, by their place in the row.
    struct TShown {
        const TWineField* Field;
        size_t Column;
    };
    std::vector<TShown> shown, sheet;
    const std::span<const TWineField> fields = WineFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].HtmlOrder >= 0)
            shown.push_back({&fields[i], i});
        if (fields[i].TastingSheet)
            sheet.push_back({&fields[i], i});
    }
    std::sort(shown.begin(), shown.end(),
              [](const TShown& a, const TShown& b) { return a.Field->HtmlOrder < b.Field->HtmlOrder; });
    // The sheet reads as the editor's pages do.
    std::sort(sheet.begin(), sheet.end(), [](const TShown& a, const TShown& b) {
        return std::pair(a.Field->Page, a.Field->EditorOrder) <
               std::pair(b.Field->Page, b.Field->EditorOrder);
    });
    auto cellClass = [](const TWineField& f) -> const char* {
        if (f.HtmlOrder == 0)
            return "name";
        if (f.Kind == TColumnKind::ckTextBlob)
            return "notes";
        return f.Sort == TSortKind::Number ? "num" : "";
    };

    std::string& out = file.Buffer();
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>Cellar list</title>\n<style>\n"
           "body { font-family: sans-serif; font-size: 10pt; margin: 1.5em; }\n"
           "table { border-collapse: collapse; width: 100%; }\n"
           "th, td { border-bottom: 1px solid #bbb; padding: 0.25em 0.5em; text-align: left; "
           "vertical-align: top; }\n"
           "th { border-bottom: 2px solid #555; }\n"
           "thead { display: table-header-group; }\n"
           "tr { page-break-inside: avoid; }\n"
           "td.name { font-weight: bold; }\n"
           "td.num { text-align: right; white-space: nowrap; }\n"
           "td.notes { font-size: 9pt; }\n"
           "tr.has-sheet td { border-bottom: none; }\n"
           "td.sheet { font-size: 9pt; padding-left: 2em; }\n"
           "td.sheet span { margin-right: 1.5em; }\n"
           "td.sheet b { font-weight: normal; color: #555; }\n"
           "td.history { font-size: 9pt; padding-left: 2em; }\n"
           "td.history ul { margin: 0 0 0.3em 0; padding-left: 1.5em; }\n"
           "td.history b { font-weight: normal; color: #555; }\n"
           "</style>\n</head>\n<body>\n<h1>Cellar list</h1>\n<table>\n<thead><tr>";
    for (const TShown& s : shown) {
        out += "<th>";
        AppendHtml(out, s.Field->HtmlTitle);
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    const std::unordered_map<std::string, std::string> history = HistoryHtml(att, tra);
    FbStatement select(att, tra, SelectJournalSql(att, tra, "WINE"));
    const size_t drinkTo = WineFieldIndex("Drink_To");
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& values = cursor->Values();
        auto text = [&values, drinkTo](const TShown& s) {
            const TColumnValue& v = values[s.Column];
            // The window's first year stands for the whole window.
            if (s.Field->Text == &TWineCls::DrinkFrom)
                return DrinkWindowText(v.Text, values[drinkTo].Text);
            return s.Field->IsDate() ? DateText(v) : std::string(v.Text);
        };
        std::string lines;
        for (const TShown& s : sheet) {
            const std::string value = text(s);
            if (value.find_first_not_of(" \t\r\n") == std::string::npos)
                continue;
            lines += "<span><b>";
            AppendHtml(lines, FieldCaption(*s.Field, ownLabels));
            lines += ":</b> ";
            AppendHtml(lines, value);
            lines += "</span> ";
        }
        const auto past = history.find(std::string(values[0].Text));
        std::string more;
        if (!lines.empty()) {
            lines.pop_back();
            more = "<tr><td class=\"sheet\" colspan=\"" + std::to_string(shown.size()) + "\">" + lines +
                   "</td></tr>\n";
        }
        if (past != history.end())
            more += "<tr><td class=\"history\" colspan=\"" + std::to_string(shown.size()) + "\">" +
                    past->second + "</td></tr>\n";
        out += more.empty() ? "<tr>" : "<tr class=\"has-sheet\">";
        for (const TShown& s : shown) {
            const char* cls = cellClass(*s.Field);
            out += *cls ? std::string("<td class=\"") + cls + "\">" : std::string("<td>");
            AppendHtml(out, text(s));
            out += "</td>";
        }
        out += "</tr>\n" + more;
        ++count;
        file.FlushIfFull();
    }
    out += "</tbody>\n</table>\n<p>" + std::to_string(count) + (count == 1 ? " wine" : " wines") +
           ".</p>\n</body>\n</html>\n";
}

} // namespace

std::string DescribeCsvColumns(const std::vector<std::string>& ownLabels) {
    std::string text = "Columns of the journal's CSV export, in the order of its header row:\r\n";
    for (const TWineField& field : WineFields()) {
        text += field.ColumnName() + "\t" + FieldCaption(field, ownLabels) + "\t";
        // Width is a limit in bytes, so a text with accented letters in UTF-8 holds fewer
        // characters than the number stated.
        switch (field.Kind) {
        case TColumnKind::ckText:
            text += "text of up to " + std::to_string(field.Width) + " bytes";
            break;
        case TColumnKind::ckDate:
            text += "date, YYYY-MM-DD";
            break;
        default:
            text += "text of any length";
            break;
        }
        text += "\r\n";
    }
    return text;
}

std::string TastingLine(const TTasting& t) {
    std::string line;
    for (const TWineField* f : TableFields(TWineTable::twTastings)) {
        if (!f->TastingText || f->TastingText == &TTasting::WineID ||
            f->TastingText == &TTasting::MovementKey || f->TastingText == &TTasting::Origin ||
            f->TastingText == &TTasting::EnteredBy)
            continue;
        const std::string value = TrimmedText(t.*f->TastingText);
        if (!value.empty())
            line += (line.empty() ? "" : "; ") + std::string(f->Caption) + ": " + value;
    }
    return line;
}

std::string MovementLine(const TMovement& m) {
    std::string line = (m.Count > 0 ? "+" : "") + std::to_string(m.Count) + " " + m.Kind;
    for (const TWineField* f : TableFields(TWineTable::twCellarLog)) {
        if (!f->MovementText || f->MovementText == &TMovement::WineID ||
            f->MovementText == &TMovement::Kind || f->MovementText == &TMovement::Origin ||
            f->MovementText == &TMovement::EnteredBy)
            continue;
        const std::string value = TrimmedText(m.*f->MovementText);
        if (!value.empty())
            line += "; " + std::string(f->Caption) + ": " + value;
    }
    return line;
}

uint64_t ExportHistory(FbAttachment& att, FbTransaction& tra, TWineTable table, const std::string& path) {
    TOutFile file(path);
    uint64_t count = 0;
    WriteHistoryCsv(att, tra, table, file, count);
    file.Close();
    return count;
}

uint64_t ExportWines(FbAttachment& att, FbTransaction& tra, TExportFormat format, const std::string& path,
                     const TExportOptions& options) {
    TOutFile file(path);
    uint64_t count = 0;
    if (format == TExportFormat::efHtml)
        WriteHtml(att, tra, file, count, options.OwnLabels);
    else
        WriteCsv(att, tra, file, options, count);
    file.Close();
    return count;
}
