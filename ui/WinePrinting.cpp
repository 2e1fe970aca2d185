#include "ui/WinePrinting.h"

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/TextCodec.h"
#include "platform/picture/PictureLoader.h"
#include "store/WineCls.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

namespace {

QString DateText(TDateTime value) {
    return value == 0 ? QString() : TDateTimePicker::ToQDate(value).toString(ShortDateFormat());
}

QString Today() {
    return QDate::currentDate().toString(ShortDateFormat());
}

/// The foot of a page: the date on the left, "Page n of m" on the right.
void PaintFoot(QPainter& p, const QRect& area, int page, int pages) {
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, Today());
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, QString("Page %1 of %2").arg(page).arg(pages));
}

} // namespace

TWineCard WineCardOf(const TWineCls& wine, const std::vector<std::string>& ownLabels) {
    TWineCard card;
    card.Title = wine.Wine;
    card.Notes = wine.Notes;
    card.ImagePath = wine.Image;
    auto value = [&wine](const TWineField& field) {
        return field.IsDate() ? DateText(wine.*field.Date).toStdString() : Trim(wine.*field.Text);
    };
    // The fields in the editor's order; the name heads the card, notes and picture have their place.
    for (const TWineField* field : EditorFields(TEditorPage::epWine))
        if (field->Text != &TWineCls::Wine && field->Text != &TWineCls::Notes &&
            field->Text != &TWineCls::Image)
            card.Fields.emplace_back(FieldCaption(*field, ownLabels), value(*field));
    for (TEditorPage page : {TEditorPage::epTasting, TEditorPage::epOwnFields})
        for (const TWineField* field : EditorFields(page))
            if (field->TastingSheet)
                card.Tasting.emplace_back(FieldCaption(*field, ownLabels), value(*field));
    return card;
}

void PrintWineList(QPrinter& printer, const TDBGrid& grid, const std::string& title) {
    const QAbstractItemModel* model = grid.model();
    struct Col {
        int logical;
        QString title;
        int width;
    };
    std::vector<Col> cols;
    int totalWidth = 0;
    const TDBGridColumns& columns = grid.Columns();
    for (int pos = 0; pos < columns.Count(); ++pos) {
        const TColumn& c = columns[pos];
        if (!c.Visible())
            continue;
        const int width = std::max(c.Width(), 20);
        cols.push_back({c.LogicalIndex(), DecodeText(c.Title()), width});
        totalWidth += width;
    }
    const int rows = model ? model->rowCount() : 0;

    QPainter p;
    if (!p.begin(&printer))
        return;
    const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    QFont body("Tahoma", 9);
    QFont bold = body;
    bold.setBold(true);
    QFont heading("Tahoma", 14);
    heading.setBold(true);
    const int line = QFontMetrics(body, &printer).height() * 5 / 4;
    const int headingHeight = QFontMetrics(heading, &printer).height() * 3 / 2;
    const int top = headingHeight + 2 * line; // title, count, column titles
    const int foot = 2 * line;
    const int perPage = std::max(1, (page.height() - top - foot) / line);
    const int pages = std::max(1, (rows + perPage - 1) / perPage);
    const int gap = line / 3;

    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0)
            printer.newPage();
        p.setFont(heading);
        p.drawText(QRect(0, 0, page.width(), headingHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   DecodeText(title));
        p.setFont(body);
        p.drawText(QRect(0, headingHeight, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(rows) + (rows == 1 ? " wine" : " wines"));
        p.setFont(bold);
        int x = 0;
        for (const Col& c : cols) {
            const int w = totalWidth ? c.width * page.width() / totalWidth : 0;
            p.drawText(QRect(x, headingHeight + line, w - gap, line), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(bold, &printer).elidedText(c.title, Qt::ElideRight, w - gap));
            x += w;
        }
        p.drawLine(0, top - 1, page.width(), top - 1);
        p.setFont(body);
        const QFontMetrics fm(body, &printer);
        const int first = pg * perPage;
        const int last = std::min(rows, first + perPage);
        for (int r = first; r < last; ++r) {
            const int y = top + (r - first) * line;
            x = 0;
            for (const Col& c : cols) {
                const int w = totalWidth ? c.width * page.width() / totalWidth : 0;
                const QString text = model->data(model->index(r, c.logical), Qt::DisplayRole).toString();
                p.drawText(QRect(x, y, w - gap, line), Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(text.simplified(), Qt::ElideRight, w - gap));
                x += w;
            }
        }
        PaintFoot(p, QRect(0, page.height() - line, page.width(), line), pg + 1, pages);
    }
    p.end();
}

void PrintWineCard(QPrinter& printer, const TWineCard& card) {
    QTextDocument doc;
    doc.setDefaultFont(QFont("Tahoma", 10));
    auto row = [](const std::string& caption, const std::string& value) {
        return "<tr><td style='padding-right:12px'><b>" + QString::fromStdString(caption).toHtmlEscaped() +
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
            "</table></td><td valign='top' "
            "align='right'>" +
            picture + "</td></tr></table>";
    html += "<h2>Tasting</h2><table>" + tasting + "</table>";
    html += "<h2>Notes</h2><p>" + DecodeText(card.Notes).toHtmlEscaped().replace("\n", "<br>") + "</p>";
    html += "<p style='color:#666666; font-size:small'>Printed " + Today() + "</p>";
    doc.setHtml(html);
    doc.print(&printer);
}
