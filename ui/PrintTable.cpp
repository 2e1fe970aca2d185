#include "ui/PrintTable.h"

#include "ui/PrintPage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>

namespace {
int Mm(const QPrinter& printer, double mm) {
    return qRound(mm * printer.resolution() / 25.4);
}

int TextHeight(const QString& text, const QFont& font, QPaintDevice* device, int width) {
    const QFontMetrics fm(font, device);
    if (fm.horizontalAdvance(text) <= width)
        return fm.height();
    QTextLayout layout(text, font, device);
    return std::max(fm.height(), LayOut(layout, width, Qt::AlignLeft));
}

void DrawText(QPainter& p, const QRect& cell, const QString& text, const QFont& font, Qt::Alignment align) {
    p.setFont(font);
    if (QFontMetrics(font, p.device()).horizontalAdvance(text) <= cell.width()) {
        p.drawText(cell, static_cast<int>(align | Qt::AlignTop | Qt::TextSingleLine), text);
        return;
    }
    QTextLayout layout(text, font, p.device());
    LayOut(layout, cell.width(), align);
    layout.draw(&p, cell.topLeft());
}

// Takes the columns' widths down toward `floor` (not below it), each in proportion to what it has
// above it, until they fit `pageWidth` or all stand at their floor.
void Narrow(std::vector<int>& widths, const std::vector<int>& floor, int pageWidth) {
    int total = 0, room = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        total += widths[i];
        room += std::max(0, widths[i] - floor[i]);
    }
    if (total <= pageWidth || room == 0)
        return;
    const int excess = std::min(room, total - pageWidth);
    int taken = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int cut =
            static_cast<int>(static_cast<int64_t>(std::max(0, widths[i] - floor[i])) * excess / room);
        widths[i] -= cut;
        taken += cut;
    }
    // What rounding left comes off the first column that has room for it.
    for (size_t i = 0; i < widths.size() && taken < excess; ++i) {
        const int cut = std::min(excess - taken, std::max(0, widths[i] - floor[i]));
        widths[i] -= cut;
        taken += cut;
    }
}

// Widths for the columns on `pageWidth`: a number column gets what its widest value and its title
// need and no more, so that no number or its title is ever broken; the text columns share the
// rest by weight, at least eight letters each. A page too narrow for that takes the text columns
// down to their titles' longest words, then further (their words break); only a page too narrow
// for the numbers alone narrows them too.
std::vector<int> ColumnWidths(const std::vector<TTableColumn>& columns, const std::vector<int>& widestNumbers,
                              const QFont& bold, const QFont& body, QPaintDevice* device, int pageWidth,
                              int gap) {
    const QFontMetrics boldFm(bold, device), bodyFm(body, device);
    const size_t n = columns.size();
    std::vector<int> words(n), letters(n), widths(n), bare(n);
    int64_t textWeights = 0;
    int numbersWidth = 0;
    for (size_t i = 0; i < n; ++i) {
        const TTableColumn& c = columns[i];
        int word = c.Number ? widestNumbers[i] : 0;
        for (const QString& w : c.Title.split(' ', Qt::SkipEmptyParts))
            word = std::max(word, boldFm.horizontalAdvance(w));
        words[i] = word + gap;
        letters[i] = c.Number ? words[i] : std::max(words[i], bodyFm.averageCharWidth() * 8 + gap);
        bare[i] = c.Number ? words[i] : gap + bodyFm.averageCharWidth();
        if (c.Number)
            numbersWidth += words[i];
        else
            textWeights += std::max(1, c.Weight);
    }
    const int64_t rest = std::max(0, pageWidth - numbersWidth);
    for (size_t i = 0; i < n; ++i) {
        if (columns[i].Number)
            widths[i] = textWeights ? words[i] : std::max(words[i], pageWidth / static_cast<int>(n));
        else
            widths[i] =
                std::max(letters[i], static_cast<int>(std::max(1, columns[i].Weight) * rest / textWeights));
    }
    Narrow(widths, letters, pageWidth);
    Narrow(widths, words, pageWidth);
    Narrow(widths, bare, pageWidth);
    Narrow(widths, std::vector<int>(n, gap + 1), pageWidth);
    return widths;
}
} // namespace

bool PrintTable(QPrinter& printer, const TTable& table) {
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const QRect page = PageArea(printer);
    QFont body("Tahoma", 9);
    QFont bold = body;
    bold.setBold(true);
    QFont heading("Tahoma", 14);
    heading.setBold(true);
    const int line = QFontMetrics(body, &printer).height() * 5 / 4;
    const int rowGap = line / 4;
    const int headingHeight = QFontMetrics(heading, &printer).height() * 3 / 2;
    const int gap = Mm(printer, 3);
    // The widest value of each number column, which it is made just wide enough for.
    const QFontMetrics bodyFm(body, &printer);
    std::vector<int> widestNumbers(table.Columns.size());
    for (int64_t r = 0; r < table.Rows; ++r) {
        const TTableRow row = table.Row(r);
        if (row.Kind != TRowKind::Cells) {
            // A line's figure stands, in bold, in the last column.
            if (row.Cells.size() > 1 && table.Columns.back().Number)
                widestNumbers.back() = std::max(widestNumbers.back(),
                                                QFontMetrics(bold, &printer).horizontalAdvance(row.Cells[1]));
            continue;
        }
        for (size_t c = 0; c < row.Cells.size() && c < table.Columns.size(); ++c)
            if (table.Columns[c].Number)
                widestNumbers[c] = std::max(widestNumbers[c], bodyFm.horizontalAdvance(row.Cells[c]));
    }
    const std::vector<int> widths =
        ColumnWidths(table.Columns, widestNumbers, bold, body, &printer, page.width(), gap);
    const size_t n = table.Columns.size();
    auto align = [&table](size_t c) { return table.Columns[c].Number ? Qt::AlignRight : Qt::AlignLeft; };
    // The label of a line across the table runs over every column but the last.
    const int labelWidth = n > 1 ? page.width() - widths.back() - gap : page.width() - gap;

    int titlesHeight = line;
    for (size_t c = 0; c < n; ++c)
        titlesHeight =
            std::max(titlesHeight, TextHeight(table.Columns[c].Title, bold, &printer, widths[c] - gap));
    const int titlesTop = headingHeight + line + rowGap;
    const int top = titlesTop + titlesHeight + rowGap;
    const int foot = 2 * line;
    const int bodyHeight = std::max(line, page.height() - top - foot);

    auto rowHeight = [&](const TTableRow& row) {
        int h = line;
        if (row.Kind == TRowKind::Cells) {
            for (size_t c = 0; c < n && c < row.Cells.size(); ++c)
                h = std::max(h, TextHeight(row.Cells[c], body, &printer, widths[c] - gap) + rowGap);
        } else {
            h = std::max(
                h, TextHeight(row.Cells.empty() ? QString() : row.Cells[0], bold, &printer, labelWidth) +
                       rowGap);
            if (row.Kind != TRowKind::SubGroup)
                h += rowGap; // room for the rule above it
        }
        return h;
    };

    // Where each page starts; a group's line never ends a page without the row after it.
    std::vector<int> heights(static_cast<size_t>(table.Rows));
    std::vector<TRowKind> kinds(static_cast<size_t>(table.Rows));
    for (int64_t r = 0; r < table.Rows; ++r) {
        const TTableRow row = table.Row(r);
        heights[static_cast<size_t>(r)] = rowHeight(row);
        kinds[static_cast<size_t>(r)] = row.Kind;
    }
    std::vector<int64_t> starts{0};
    int y = 0;
    for (int64_t r = 0; r < table.Rows; ++r) {
        int need = heights[static_cast<size_t>(r)];
        const bool heads = kinds[static_cast<size_t>(r)] == TRowKind::Group ||
                           kinds[static_cast<size_t>(r)] == TRowKind::SubGroup;
        if (heads && r + 1 < table.Rows)
            need += heights[static_cast<size_t>(r + 1)];
        if (y > 0 && y + need > bodyHeight) {
            starts.push_back(r);
            y = 0;
        }
        y += heights[static_cast<size_t>(r)];
    }
    const int pages = static_cast<int>(starts.size());

    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0 && !printer.newPage())
            return false;
        p.setFont(heading);
        p.drawText(QRect(0, 0, page.width(), headingHeight), Qt::AlignLeft | Qt::AlignVCenter, table.Title);
        p.setFont(body);
        p.drawText(QRect(0, headingHeight, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   table.Subtitle);
        int x = 0;
        for (size_t c = 0; c < n; ++c) {
            DrawText(p, QRect(x, titlesTop, widths[c] - gap, titlesHeight), table.Columns[c].Title, bold,
                     align(c));
            x += widths[c];
        }
        p.drawLine(0, top - rowGap / 2, page.width(), top - rowGap / 2);
        const int64_t first = starts[static_cast<size_t>(pg)];
        const int64_t last = pg + 1 < pages ? starts[static_cast<size_t>(pg) + 1] : table.Rows;
        y = top;
        for (int64_t r = first; r < last; ++r) {
            const TTableRow row = table.Row(r);
            if (row.Kind == TRowKind::Cells) {
                x = 0;
                for (size_t c = 0; c < n && c < row.Cells.size(); ++c) {
                    DrawText(p, QRect(x, y, widths[c] - gap, heights[static_cast<size_t>(r)]), row.Cells[c],
                             body, align(c));
                    x += widths[c];
                }
            } else {
                int at = y;
                if (row.Kind != TRowKind::SubGroup) {
                    if (r > first || row.Kind == TRowKind::Total)
                        p.drawLine(0, y + rowGap / 2, page.width(), y + rowGap / 2);
                    at += rowGap;
                }
                const int indent = row.Kind == TRowKind::SubGroup ? gap : 0;
                if (!row.Cells.empty())
                    DrawText(p, QRect(indent, at, labelWidth - indent, heights[static_cast<size_t>(r)]),
                             row.Cells[0], bold, Qt::AlignLeft);
                if (row.Cells.size() > 1)
                    DrawText(p, QRect(page.width() - widths.back(), at, widths.back() - gap, line),
                             row.Cells[1], bold, Qt::AlignRight);
            }
            y += heights[static_cast<size_t>(r)];
        }
        p.setFont(body);
        PaintFoot(p, QRect(0, page.height() - line, page.width(), line), pg + 1, pages);
    }
    return p.end();
}
