#include "store/WineExport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbClient.h"
#include "store/WineCsv.h"
#include "store/WinesSchema.h"

#include <memory>
#include <string_view>

namespace {

// The output file, written in large pieces beside the file it replaces, which stays as it was
// until the new one is complete.
class TOutFile {
public:
    explicit TOutFile(const std::string& path) : m_file(path) {}
    std::string& Buffer() { return m_buffer; }
    void FlushIfFull() {
        if (m_buffer.size() >= (1u << 20))
            Flush();
    }
    void Close() {
        Flush();
        m_file.Commit();
    }

private:
    void Flush() {
        m_file.Write(m_buffer);
        m_buffer.clear();
    }
    TReplacingFile m_file;
    std::string m_buffer;
};

std::string SelectSql(const char* orderBy) {
    std::string sql = "SELECT ";
    bool first = true;
    for (const TColumnInfo& c : WinesColumns()) {
        sql += first ? "" : ", ";
        first = false;
        sql += QuoteIdentifier(c.Name);
    }
    sql += " FROM " + QuoteIdentifier("WINES");
    if (orderBy)
        sql += std::string(" ORDER BY ") + QuoteIdentifier(orderBy);
    return sql;
}

// A text a spreadsheet would take for a formula gets a leading apostrophe, which the spreadsheet
// shows as text (the rule OWASP gives for CSV injection).
void AppendSpreadsheetField(std::string& out, std::string_view text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
        AppendCsvField(out, "'" + std::string(text));
    else
        AppendCsvField(out, text);
}

void WriteCsv(FbAttachment& att, FbTransaction& tra, TOutFile& file, bool forSpreadsheets, uint64_t& count) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
    std::string& out = file.Buffer();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            out += ',';
        AppendCsvField(out, columns[i].Name);
    }
    out += "\r\n";
    FbStatement select(att, tra, SelectSql(nullptr));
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
        out += "\r\n";
        ++count;
        file.FlushIfFull();
    }
}

void AppendHtml(std::string& out, std::string_view text) {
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
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                break; // the LF that follows makes the break
            [[fallthrough]];
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
}

void WriteHtml(FbAttachment& att, FbTransaction& tra, TOutFile& file, uint64_t& count) {
    // Shown columns, by their index in WinesColumns().
    struct TShown {
        const char* Title;
        size_t Column;
        const char* Class;
    };
    static const TShown kShown[] = {{"Name", 1, "name"},  {"Vineyard", 2, ""},   {"Region", 3, ""},
                                    {"Type", 4, ""},      {"Vintage", 7, "num"}, {"Price", 6, "num"},
                                    {"Rating", 9, "num"}, {"Notes", 11, "notes"}};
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
           "</style>\n</head>\n<body>\n<h1>Cellar list</h1>\n<table>\n<thead><tr>";
    for (const TShown& s : kShown)
        out += std::string("<th>") + s.Title + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    FbStatement select(att, tra, SelectSql("WINE"));
    std::unique_ptr<FbCursor> cursor = select.Open(tra);
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& values = cursor->Values();
        out += "<tr>";
        for (const TShown& s : kShown) {
            out += *s.Class ? std::string("<td class=\"") + s.Class + "\">" : std::string("<td>");
            AppendHtml(out, values[s.Column].Text);
            out += "</td>";
        }
        out += "</tr>\n";
        ++count;
        file.FlushIfFull();
    }
    out += "</tbody>\n</table>\n<p>" + std::to_string(count) + (count == 1 ? " wine" : " wines") +
           ".</p>\n</body>\n</html>\n";
}

} // namespace

uint64_t ExportWines(FbAttachment& att, FbTransaction& tra, TExportFormat format, const std::string& path,
                     bool forSpreadsheets) {
    TOutFile file(path);
    uint64_t count = 0;
    if (format == TExportFormat::efHtml)
        WriteHtml(att, tra, file, count);
    else
        WriteCsv(att, tra, file, forSpreadsheets, count);
    file.Close();
    return count;
}
