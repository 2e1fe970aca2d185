#pragma once

// Bringing wines in from a CSV file: the journal's own export (read back exactly, by its column
// names) or the CSV exports of CellarTracker and Vivino, told apart by their header rows.

#include "platform/core/Exceptions.h"
#include "store/WineImportSummary.h"

#include <functional>
#include <string>
#include <vector>

class FbAttachment;
class FbTransaction;

/// A file that cannot be imported: names the file, the line (from 1) and the reason.
class EImportError : public Exception {
public:
    EImportError(const std::string& file, size_t line, const std::string& reason)
        : Exception(file + ":" + std::to_string(line) + ": " + reason), m_line(line) {
        SetReason(reason);
    }
    size_t Line() const { return m_line; }

private:
    size_t m_line;
};

/// The user stopped the import.
class EImportCancelled : public Exception {
public:
    EImportCancelled() : Exception("Import cancelled") {}
};

/// Told now and then how far the import is: bytes of the file read so far, its size and the rows
/// done. Returning false cancels the import (EImportCancelled).
using TImportProgress = std::function<bool(uint64_t done, uint64_t total, uint64_t rows)>;

/// Inserts the wines of the CSV file at `path` into WINES inside `tra`, which the caller commits
/// or rolls back as a whole: every failure raises before the caller commits, so a malformed file
/// changes nothing.
///
/// - Journal export (its header names the ID column): every row as it is, ID included; its
///   columns found by their names (in any order, without regard to case), a column of the journal's
///   that the file lacks (an older export's) NULL, a column the journal does not have kept in
///   CUSTOMMEMO as "Column: value" lines (a picture column of an export with pictures aside:
///   ImportCsvPictures reads those); an empty field is NULL, "" an empty text, dates
///   YYYY-MM-DD; bytes untouched. A header that names the journal's columns but not ID is refused.
/// - CellarTracker or Vivino export: what fits goes into its column, a score becomes the 0-10
///   rating (rounded, the original kept in the notes), the rest goes into NOTES and CUSTOMMEMO as
///   "Column: value" lines; the ID is made from the row's content, so importing the same file
///   again adds nothing. Header names are matched without regard to case, blanks and underscores,
///   and in the variants the services' different exports write. Dates are read month-first or
///   day-first, whichever all the file's dates allow (the service's own order when both do); dates
///   written with dots are always day-first.
///   CellarTracker's vintage 1001 is "NV".
/// Fields are separated by commas, semicolons or tabs, whichever the header uses. A file with a byte
/// order mark is read as UTF-8 or UTF-16 (LE or BE); a service's file that is not UTF-8 is read as
/// Windows-1252; a journal file without a mark keeps its bytes.
/// A journal without a CELLAR it can use (none, or one whose columns are of other types) keeps the
/// cellar's values in CUSTOMMEMO. A row whose ID is already in the journal is skipped; a text longer than its
/// column is cut without splitting a UTF-8 character. Raises EImportError for a malformed file or an unknown
/// header, EImportCancelled when `progress` says stop, and the database's errors as they come.
TImportSummary ImportWines(FbAttachment& att, FbTransaction& tra, const std::string& path,
                           const TImportProgress& progress = {});

/// A GUID of the journal's form made from `name` (an RFC 4122 version 5 UUID, SHA-1 based): the
/// same name always gives the same ID.
std::string NameGuid(std::string_view name);
