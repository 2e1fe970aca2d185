#pragma once

// A table printed over as many pages as it needs, under a title, with the page's foot.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPrinter;

/// A column: a number column stands right-aligned, just wide enough for its values.
struct TTableColumn {
    QString Title;
    int Weight = 1; ///< share of the page's width
    bool Number = false;
};

enum class TRowKind { Cells, Group, SubGroup, Total };

/// A row of cells, or a line across the table: its label over all columns but the last and a
/// figure in the last.
struct TTableRow {
    TRowKind Kind = TRowKind::Cells;
    std::vector<QString> Cells;
};

/// What to print; the rows are asked for by index, as often as they are measured and painted.
struct TTable {
    QString Title;
    QString Subtitle;
    std::vector<TTableColumn> Columns;
    int64_t Rows = 0;
    std::function<TTableRow(int64_t)> Row;
};

/// Prints `table`: the title, subtitle and column titles on every page, the rows under them, a
/// group's line never at a page's foot without the row after it. False when the printer could not
/// be painted on.
bool PrintTable(QPrinter& printer, const TTable& table);
