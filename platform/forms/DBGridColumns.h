#pragma once

#include "platform/forms/Column.h"

#include <memory>
#include <string>
#include <vector>

class TDBGrid;

/// The columns of a TDBGrid by VISUAL position: after the user drags a column elsewhere,
/// operator[](i) is the column now standing at position i.
class TDBGridColumns {
public:
    explicit TDBGridColumns(TDBGrid* grid) : m_grid(grid) {}
    TDBGridColumns(const TDBGridColumns&) = delete;
    TDBGridColumns& operator=(const TDBGridColumns&) = delete;

    int Count() const { return static_cast<int>(m_columns.size()); }
    /// Appends a column; `width` -1 gives the default width.
    TColumn& Add(const std::string& fieldName, const std::string& title, int width = -1);
    TColumn& operator[](int position);
    const TColumn& operator[](int position) const;
    /// Column by its model index (order of Add).
    TColumn& Logical(int logicalIndex) { return *m_columns[static_cast<size_t>(logicalIndex)]; }
    const TColumn& Logical(int logicalIndex) const { return *m_columns[static_cast<size_t>(logicalIndex)]; }

private:
    TDBGrid* m_grid;
    std::vector<std::unique_ptr<TColumn>> m_columns;
};
