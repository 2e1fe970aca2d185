#pragma once

// Taking the journal out: every row of WINES as CSV (all columns, for spreadsheets and for reading
// back with the import), or as a printable HTML cellar list.

#include <cstdint>
#include <string>
#include <vector>

class FbAttachment;
class FbTransaction;

enum class TExportFormat {
    efCsv, ///< header of the column names (for a spreadsheet: the list's titles), then every row in
           ///< table order (RFC 4180, CRLF)
    efHtml ///< one self-contained page: name, vineyard, region, type, vintage, price, rating, notes,
           ///< and under a wine the tasting sheet it has (country, grape, tasting texts, own fields)
};

/// How an export is written.
struct TExportOptions {
    /// CSV only: the header row holds the titles a person reads over the list's columns instead of
    /// the column names, and a text beginning with =, +, -, @, a tab or a carriage return gets a
    /// leading ' so that a spreadsheet does not run it as a formula; the file is then for reading,
    /// not for importing again.
    bool ForSpreadsheets = false;
    /// The user's names of the own fields (CUSTOM1-CUSTOM3), as the HTML list and a spreadsheet's
    /// header row show them.
    std::vector<std::string> OwnLabels;
    /// CSV only: a folder the wines' kept pictures are written into, named after their wines, and
    /// the file names in a column per picture role after the journal's; empty: no pictures.
    std::string PicturesDir = {};
};

/// Writes every row of WINES, as `tra` sees them, to the file at `path`; returns the number of
/// wines. The file is written beside `path` and replaces it only when complete: a failure raises
/// and leaves what was at `path` as it was, and no new file behind.
///
/// CSV: the journal's bytes pass through untouched; a NULL is an empty field, an empty text is
/// "", dates are YYYY-MM-DD. HTML: sorted by name; a text that is not UTF-8 is shown as
/// Windows-1252, the code page the journal's texts were typed in on Windows.
uint64_t ExportWines(FbAttachment& att, FbTransaction& tra, TExportFormat format, const std::string& path,
                     const TExportOptions& options = {});

/// What each column of the CSV export holds: its name (as in the header row), its name for the
/// user (the own fields under the user's labels) and its kind, one tab-separated line each.
std::string DescribeCsvColumns(const std::vector<std::string>& ownLabels);
