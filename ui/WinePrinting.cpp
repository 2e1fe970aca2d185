#include "ui/WinePrinting.h"

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/RowCodec.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/TextCodec.h"
#include "platform/picture/PictureLoader.h"
#include "store/WineCls.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>

namespace {

QString DateText(TDateTime value) {
    return value == 0 ? QString() : TDateTimePicker::ToQDate(value).toString(ShortDateFormat());
}

QString Today() {
    return QDate::currentDate().toString(ShortDateFormat());
}

int Mm(const QPrinter& printer, double mm) {
    return qRound(mm * printer.resolution() / 25.4);
}

/// The page's printable area in device pixels, from its top left corner.
QRect PageArea(const QPrinter& printer) {
    return QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
}

/// The foot of a page: the date on the left, "Page n of m" on the right.
void PaintFoot(QPainter& p, const QRect& area, int page, int pages) {
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, Today());
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, QString("Page %1 of %2").arg(page).arg(pages));
}

// Lays `layout` out in lines of `width`: broken at blanks, and inside a word only where the word
// alone is wider than the line. Returns the height.
int LayOut(QTextLayout& layout, int width, Qt::Alignment align) {
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return qCeil(y);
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

// --- a table over pages ------------------------------------------------------------------------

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

struct TTable {
    QString Title;
    QString Subtitle;
    std::vector<TTableColumn> Columns;
    int64_t Rows = 0;
    std::function<TTableRow(int64_t)> Row;
};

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

int64_t Count(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() ? n : 0;
}

// Texts without regard to case, the numbers in them by value: "Bin 2" before "Bin 10".
int NaturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Equal values compare equal whatever their leading zeros.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x[0] == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y[0] == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order;
            i = ei;
            j = ej;
            continue;
        }
        if (const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
            order != 0)
            return order;
        ++i;
        ++j;
    }
    return (i < a.size()) - (j < b.size());
}

QString Bottles(int64_t n) {
    return QString::number(n) + (n == 1 ? " bottle" : " bottles");
}

} // namespace

TWineCard WineCardOf(const TWineCls& wine, const std::vector<std::string>& ownLabels) {
    TWineCard card;
    card.Title = wine.Wine;
    card.Notes = Trim(wine.Notes);
    card.ImagePath = wine.Image;
    auto value = [&wine](const TWineField& field) {
        return field.IsDate() ? DateText(wine.*field.Date).toStdString() : Trim(wine.*field.Text);
    };
    auto add = [&](std::vector<std::pair<std::string, std::string>>& to, const TWineField& field) {
        if (std::string v = value(field); !v.empty())
            to.emplace_back(FieldCaption(field, ownLabels), std::move(v));
    };
    // The fields in the editor's order; the name heads the card, notes and picture have their place.
    for (const TWineField* field : EditorFields(TEditorPage::epWine))
        if (field->Text != &TWineCls::Wine && field->Text != &TWineCls::Notes &&
            field->Text != &TWineCls::Image)
            add(card.Fields, *field);
    for (TEditorPage page : {TEditorPage::epTasting, TEditorPage::epOwnFields})
        for (const TWineField* field : EditorFields(page))
            if (field->TastingSheet)
                add(card.Tasting, *field);
    // The drinking window is one entry, "2024–2030", where the editor has two years.
    const std::string from = Trim(wine.DrinkFrom), to = Trim(wine.DrinkTo);
    for (const TWineField* field : EditorFields(TEditorPage::epCellar)) {
        if (field->Text == &TWineCls::DrinkTo)
            continue;
        if (field->Text != &TWineCls::DrinkFrom)
            add(card.Cellar, *field);
        else if (!from.empty() || !to.empty())
            card.Cellar.emplace_back("Drinking window", from.empty() ? "until " + to
                                                        : to.empty() ? "from " + from
                                                                     : from + "\xE2\x80\x93" + to);
    }
    return card;
}

bool PrintWineList(QPrinter& printer, const TDBGrid& grid, const std::string& title) {
    const QAbstractItemModel* model = grid.model();
    TTable table;
    table.Title = DecodeText(title);
    std::vector<int> logical;
    const TDBGridColumns& columns = grid.Columns();
    for (int pos = 0; pos < columns.Count(); ++pos) {
        const TColumn& c = columns[pos];
        if (!c.Visible())
            continue;
        const TWineField* field = FindWineField(c.FieldName());
        table.Columns.push_back(
            {DecodeText(c.Title()), std::max(c.Width(), 20), field && field->Sort == TSortKind::Number});
        logical.push_back(c.LogicalIndex());
    }
    table.Rows = model ? model->rowCount() : 0;
    table.Subtitle = QString::number(table.Rows) + (table.Rows == 1 ? " wine" : " wines");
    table.Row = [model, &logical](int64_t r) {
        TTableRow row;
        for (int c : logical)
            row.Cells.push_back(
                model->data(model->index(static_cast<int>(r), c), Qt::DisplayRole).toString().simplified());
        return row;
    };
    return PrintTable(printer, table);
}

bool PrintWineCard(QPrinter& printer, const TWineCard& card) {
    QPainter p;
    if (!p.begin(&printer))
        return false;
    QTextDocument doc;
    // Laid out for the printer, so that points and pixels in the text mean what they do on paper.
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(QFont("Tahoma", 10));
    doc.setDocumentMargin(0);
    auto row = [](const std::string& caption, const std::string& value) {
        return "<tr><td style='padding-right:12px'><b>" + DecodeText(caption).toHtmlEscaped() +
               "</b></td><td>" + DecodeText(value).toHtmlEscaped() + "</td></tr>";
    };
    QString fields;
    for (const auto& [caption, value] : card.Fields)
        fields += row(caption, value);
    QString tasting;
    for (const auto& [caption, value] : card.Tasting)
        tasting += row(caption, value);

    QString picture;
    if (!card.ImagePath.empty() && FileExists(card.ImagePath)) {
        try {
            // Upright and no larger than a third of the page's width.
            const QSize box(600, 600);
            QImage image = LoadPicture(card.ImagePath, box);
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            doc.addResource(QTextDocument::ImageResource, QUrl("card://label"), image);
            const QSize shown = image.size().scaled(QSize(220, 220), Qt::KeepAspectRatio);
            picture = QString("<img src='card://label' width='%1' height='%2'>")
                          .arg(shown.width())
                          .arg(shown.height());
        } catch (const std::exception&) {
        }
    }
    QString html = "<h1>" + DecodeText(card.Title).toHtmlEscaped() + "</h1>";
    html += "<table width='100%'><tr><td valign='top'><table>" + fields +
            "</table></td><td valign='top' align='right'>" + picture + "</td></tr></table>";
    if (!card.Cellar.empty()) {
        // One row: what lies in the cellar, under the captions of its values.
        QString captions, values;
        for (const auto& [caption, value] : card.Cellar) {
            captions +=
                "<td style='padding-right:16px'><b>" + DecodeText(caption).toHtmlEscaped() + "</b></td>";
            values += "<td style='padding-right:16px'>" + DecodeText(value).toHtmlEscaped() + "</td>";
        }
        // The heading's own space above is lost after the fields' table; a blank line stands for it.
        html += "<p style='margin:0'>&nbsp;</p><h2>Cellar</h2><table><tr>" + captions + "</tr><tr>" + values +
                "</tr></table>";
    }
    if (!tasting.isEmpty())
        html += "<h2>Tasting</h2><table>" + tasting + "</table>";
    if (!card.Notes.empty())
        html += "<h2>Notes</h2>";
    doc.setHtml(html);

    const QRect page = PageArea(printer);
    const QFont footFont("Tahoma", 9);
    const int line = QFontMetrics(footFont, &printer).height() * 5 / 4;
    const int bodyHeight = page.height() - 2 * line;
    doc.setTextWidth(page.width());
    const int headHeight = qCeil(doc.size().height());
    // The head (everything but the notes) fits a page but for a huge own tasting sheet; that one
    // is paged by the document itself.
    int headPages = 1;
    if (headHeight > bodyHeight) {
        doc.setPageSize(QSizeF(page.width(), bodyHeight));
        headPages = doc.pageCount();
    }

    // The notes, line by line under the head and on the pages after it: a line never splits
    // and each is drawn on its page only.
    struct TPlacedLine {
        const QTextLayout* layout;
        int line, page, y;
    };
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<TPlacedLine> placed;
    int pg = headPages - 1;
    int y = headPages > 1 ? bodyHeight : headHeight;
    const QFont notesFont("Tahoma", 10);
    if (!card.Notes.empty()) {
        for (const QString& text : DecodeText(card.Notes).split('\n')) {
            auto layout = std::make_unique<QTextLayout>(QString(text).remove('\r'), notesFont, &printer);
            LayOut(*layout, page.width(), Qt::AlignLeft);
            const int height = QFontMetrics(notesFont, &printer).height();
            for (int l = 0; l < std::max(1, layout->lineCount()); ++l) {
                // A little air between the lines, as the head's paragraphs have.
                const int h = (l < layout->lineCount() ? qCeil(layout->lineAt(l).height()) : height) * 6 / 5;
                if (y + h > bodyHeight) {
                    ++pg;
                    y = 0;
                }
                if (l < layout->lineCount())
                    placed.push_back({layout.get(), l, pg, y});
                y += h;
            }
            paragraphs.push_back(std::move(layout));
        }
    }
    const int pages = pg + 1;

    size_t next = 0;
    for (pg = 0; pg < pages; ++pg) {
        if (pg > 0 && !printer.newPage())
            return false;
        if (pg < headPages) {
            p.save();
            p.translate(0, -pg * bodyHeight);
            doc.drawContents(&p, QRectF(0, pg * bodyHeight, page.width(), bodyHeight));
            p.restore();
        }
        for (; next < placed.size() && placed[next].page == pg; ++next) {
            const QTextLine l = placed[next].layout->lineAt(placed[next].line);
            l.draw(&p, QPointF(0, placed[next].y - l.y()));
        }
        p.setFont(footFont);
        PaintFoot(p, QRect(0, page.height() - line, page.width(), line), pg + 1, pages);
    }
    return p.end();
}

TCellarList CellarListOf(const TClientDataSet& cds) {
    TCellarList list;
    if (!cds.Active())
        return list;
    enum { kWine, kVineyard, kVintage, kSize, kBottles, kLocation, kBin };
    const std::vector<const TField*> fields = {cds.FieldByName("WINE"),    cds.FieldByName("VINEYARD"),
                                               cds.FieldByName("VINTAGE"), cds.FieldByName("SIZE_ML"),
                                               cds.FieldByName("BOTTLES"), cds.FieldByName("LOCATION"),
                                               cds.FieldByName("BIN")};
    if (std::find(fields.begin(), fields.end(), nullptr) != fields.end())
        return list;
    auto text = [](const TRowValue& v) { return v.isNull ? std::string() : Trim(std::string(v.text)); };
    // Location -> bin -> wines, gathered first and ordered as a reader looks things up.
    std::map<std::string, std::map<std::string, std::vector<TCellarList::Wine>>> places;
    cds.ForEachVisible(fields, [&](const TRowValue* v) {
        const int64_t bottles = v[kBottles].isNull ? 0 : Count(v[kBottles].text);
        if (bottles <= 0)
            return;
        places[text(v[kLocation])][text(v[kBin])].push_back(
            {text(v[kWine]), text(v[kVineyard]), text(v[kVintage]), text(v[kSize]), bottles});
    });
    auto before = [](const std::string& a, const std::string& b) {
        const int order = NaturalCompare(DecodeText(a), DecodeText(b));
        return order != 0 ? order < 0 : a < b;
    };
    for (auto& [location, bins] : places) {
        TCellarList::Location place{location, 0, {}};
        for (auto& [bin, wines] : bins) {
            TCellarList::Bin b{bin, 0, std::move(wines)};
            std::sort(b.Wines.begin(), b.Wines.end(), [&before](const auto& x, const auto& y) {
                if (x.Name != y.Name)
                    return before(x.Name, y.Name);
                return before(x.Vintage, y.Vintage);
            });
            for (const TCellarList::Wine& w : b.Wines)
                b.Bottles += w.Bottles;
            place.Bottles += b.Bottles;
            list.Wines += static_cast<int64_t>(b.Wines.size());
            place.Bins.push_back(std::move(b));
        }
        std::sort(place.Bins.begin(), place.Bins.end(), [&before](const auto& x, const auto& y) {
            if (x.Name.empty() != y.Name.empty())
                return x.Name.empty();
            return before(x.Name, y.Name);
        });
        list.Bottles += place.Bottles;
        list.Locations.push_back(std::move(place));
    }
    std::sort(list.Locations.begin(), list.Locations.end(), [&before](const auto& x, const auto& y) {
        if (x.Name.empty() != y.Name.empty())
            return y.Name.empty();
        return before(x.Name, y.Name);
    });
    return list;
}

bool PrintCellarList(QPrinter& printer, const TCellarList& list, const std::string& title) {
    TTable table;
    table.Title = DecodeText(title);
    table.Subtitle =
        Bottles(list.Bottles) + " of " + QString::number(list.Wines) + (list.Wines == 1 ? " wine" : " wines");
    auto caption = [](const char* name) {
        const TWineField* field = FindWineField(name);
        return field ? QString::fromUtf8(field->Caption) : QString(name);
    };
    table.Columns = {{caption("Wine"), 220, false},
                     {caption("Vineyard"), 140, false},
                     {caption("Vintage"), 50, true},
                     {caption("Size_Ml"), 60, true},
                     {caption("Bottles"), 60, true}};
    // The rows in print order, as references into the list.
    std::vector<TTableRow> rows;
    for (const TCellarList::Location& place : list.Locations) {
        rows.push_back(
            {TRowKind::Group,
             {place.Name.empty() ? "No location" : DecodeText(place.Name), QString::number(place.Bottles)}});
        for (const TCellarList::Bin& bin : place.Bins) {
            if (!bin.Name.empty())
                rows.push_back(
                    {TRowKind::SubGroup, {"Bin " + DecodeText(bin.Name), QString::number(bin.Bottles)}});
            for (const TCellarList::Wine& w : bin.Wines)
                rows.push_back({TRowKind::Cells,
                                {DecodeText(w.Name), DecodeText(w.Vineyard), DecodeText(w.Vintage),
                                 DecodeText(w.SizeMl), QString::number(w.Bottles)}});
        }
    }
    rows.push_back({TRowKind::Total, {"Total", QString::number(list.Bottles)}});
    table.Rows = static_cast<int64_t>(rows.size());
    table.Row = [&rows](int64_t r) { return rows[static_cast<size_t>(r)]; };
    return PrintTable(printer, table);
}
