#pragma once

// Taking the journal out: every row of WINES as CSV (all columns, for spreadsheets and for reading
// back with the import), or as a printable HTML cellar list.

#include "store/WineFields.h"
#include "store/WineHistory.h"

#include <cstdint>
#include <string>
#include <vector>

class FbAttachment;
class FbTransaction;

enum class TExportFormat {
    efCsv, ///< header of the column names (for a spreadsheet: the list's titles), then every row in
           ///< table order (RFC 4180, CRLF)
    efHtml ///< one self-contained page: name, vineyard, region, type, vintage, price, rating, notes,
           ///< and under a wine the tasting sheet it has (country, grape, tasting texts, own fields),
           ///< its last five tastings and its bottle movements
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

/// Writes every row of the wine's history table `table` (twTastings: TASTINGS, twCellarLog:
/// CELLAR_LOG) to `path` as CSV: a header of the wine's ID, its name, the row's key and then the
/// table's columns, by their names in the field table; the rows by wine ID, then by date and the
/// order they were written. Read back by the import (rows it holds already are skipped). A journal
/// without the table writes the header alone. Replaces `path` only when complete; the row count.
uint64_t ExportHistory(FbAttachment& att, FbTransaction& tra, TWineTable table, const std::string& path);

/// How many of a wine's latest tastings the HTML list and the printed card show.
inline constexpr size_t kTastingsShown = 5;
/// A tasting in one line of text, its date aside: its rating, sheet, note, occasion and taster, each
/// under its caption in the field table.
std::string TastingLine(const TTasting& tasting);
/// A movement in one line of text, its date aside: "+6 Bought, price 12.50, source Shop; note".
std::string MovementLine(const TMovement& movement);
