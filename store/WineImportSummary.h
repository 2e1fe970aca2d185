#pragma once

// What one import of a CSV file did, and the line that tells the user.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// What one import did.
struct TImportSummary {
    std::string Format;           ///< "journal", "CellarTracker" or "Vivino"; a history file's name
    bool History = false;         ///< the file held a wine's history (tastings, bottles), not wines
    std::string Encoding;         ///< "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE", "Windows-1252"
    bool FromWindows1252 = false; ///< the file was Windows-1252 and was converted to UTF-8
    char Delimiter = ',';         ///< ',', ';' or '\t'
    bool DayFirst = false;        ///< a service's dates were read day-first (31/12/2019)
    std::string DateOrder;        ///< which order its dates were read in and why, as a sentence
    bool OddLastByte = false;     ///< a UTF-16 file ended in half a character, which was left out
    std::vector<size_t> StrayQuoteLines; ///< lines with a quote inside an unquoted field, kept as it is
    std::string CellarProblem; ///< why the journal's CELLAR was not used (its values went to the memo)
    uint64_t Imported = 0;
    uint64_t Skipped = 0;  ///< rows whose ID the journal (or an earlier row) already holds
    uint64_t CutTexts = 0; ///< values cut to fit their column
    // Where a service's values went, counted over the imported rows.
    uint64_t ToColumns = 0;               ///< into a column of their own
    uint64_t ToNotes = 0;                 ///< into NOTES (the user's notes and the original scores)
    uint64_t ToMemo = 0;                  ///< into CUSTOMMEMO as "Column: value" lines
    std::vector<std::string> MemoColumns; ///< the file's columns that went to the memo, in file order
    // A wine's history: the tastings and bottle movements added, and those skipped (already in the
    // journal, of a wine it does not hold, or a row with nothing to keep).
    uint64_t TastingsAdded = 0;
    uint64_t TastingsSkipped = 0;
    uint64_t MovementsAdded = 0;
    uint64_t MovementsSkipped = 0;
    uint64_t WithoutWine = 0;      ///< of the skipped, the rows of wines the journal does not hold
    uint64_t CountedMovements = 0; ///< "Counted" movements that kept a wine's bottles on hand as they were
};

/// The summary as one line for the user.
std::string DescribeImport(const TImportSummary& summary);
