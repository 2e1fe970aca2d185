#pragma once

// The journal's own CSV export read back: its columns found by their header names (in any order,
// without regard to case), and its values as the journal holds them.

#include "store/WineCsv.h"

#include <string>
#include <vector>

/// One value of an imported row: NULL, a text, or a day (days since 30 December 1899).
struct TImportValue {
    bool IsNull = true;
    std::string Text;
    int Days = 0;
};

/// Which of the journal's fields each column of a journal export holds.
class TJournalCsvMap {
public:
    /// Whether `header` names the key column ID, as every export of the journal's does.
    static bool NamesTheKey(const std::vector<TCsvField>& header);
    /// Whether any of `header`'s names is one of the journal's columns.
    static bool NamesAColumn(const std::vector<TCsvField>& header);

    explicit TJournalCsvMap(const std::vector<TCsvField>& header);

    /// The field (its place in WineFields()) of the file's column `column`; -1 for a column the
    /// journal does not have, and for the second of two columns of one name.
    int FieldOf(size_t column) const { return m_fields[column]; }

    /// Sets `row` (one value per field, all NULL) from one record: a field's column as it is
    /// (empty is NULL, "" an empty text), a date as YYYY-MM-DD, a cellar value trimmed and, for a
    /// number, as its table takes it. Marks in `used` the record's columns that went to a field.
    /// Raises ECsvError with `line` for a value the journal cannot take.
    void Read(const std::vector<TCsvField>& fields, std::vector<TImportValue>& row, std::vector<bool>& used,
              size_t line) const;

private:
    std::vector<int> m_fields;                ///< per column of the file
    static constexpr int kPictureColumn = -2; ///< a column naming a picture file
};
