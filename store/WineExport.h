#pragma once

// Taking the journal out: every row of WINES as CSV (all columns, for spreadsheets and for reading
// back with the import), or as a printable HTML cellar list.

#include <cstdint>
#include <string>
#include <vector>

class FbAttachment;
class FbTransaction;

enum class TExportFormat {
    efCsv, ///< header of the column names, then every row in table order (RFC 4180, CRLF)
    efHtml ///< one self-contained page: name, vineyard, region, type, vintage, price, rating, notes,
           ///< and under a wine the tasting sheet it has (country, grape, tasting texts, own fields)
};

/// Writes every row of WINES, as `tra` sees them, to the file at `path` (replaced when it
/// exists); returns the number of wines. A failure raises and leaves no file behind.
///
/// CSV: the journal's bytes pass through untouched; a NULL is an empty field, an empty text is
/// "", dates are YYYY-MM-DD. HTML: sorted by name; a text that is not UTF-8 is shown as
/// Windows-1252, the code page the journal's texts were typed in on Windows. `ownLabels` are the
/// user's names of the own fields (CUSTOM1-CUSTOM3), as the HTML list shows them.
uint64_t ExportWines(FbAttachment& att, FbTransaction& tra, TExportFormat format, const std::string& path,
                     const std::vector<std::string>& ownLabels = {});

/// What each column of the CSV export holds: its name (as in the header row), its name for the
/// user (the own fields under the user's labels) and its kind, one tab-separated line each.
std::string DescribeCsvColumns(const std::vector<std::string>& ownLabels);
