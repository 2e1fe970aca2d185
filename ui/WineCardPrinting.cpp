#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/TextCodec.h"
#include "platform/picture/PictureLoader.h"
#include "store/WineCls.h"
#include "store/WineExport.h"
#include "store/WineHistory.h"
#include "ui/PrintPage.h"
#include "ui/WinePrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {
QString DateText(TDateTime value) {
    return value == 0 ? QString() : TDateTimePicker::ToQDate(value).toString(ShortDateFormat());
}
} // namespace

TWineCard WineCardOf(const TWineCls& wine, const std::vector<std::string>& ownLabels,
                     const TWineHistory& history) {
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
    for (size_t i = 0; i < history.Tastings.size() && i < kTastingsShown; ++i)
        card.Tastings.emplace_back(DateText(history.Tastings[i].Tasted).toStdString(),
                                   TastingLine(history.Tastings[i]));
    for (const TMovement& m : history.Movements)
        card.Movements.emplace_back(DateText(m.Date).toStdString(), MovementLine(m));
    return card;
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
    // A past tasting's note keeps its lines.
    auto past = [&row](const std::vector<std::pair<std::string, std::string>>& events) {
        QString rows;
        for (const auto& [date, text] : events)
            rows += row(date, text).replace('\n', "<br>").remove('\r');
        return rows;
    };
    const QString tastings = past(card.Tastings), movements = past(card.Movements);

    QString picture;
    // Upright and, front and back together, no larger than a third of the page's width.
    const int side = card.BackImagePath.empty() && card.Back.isNull() ? 220 : 150;
    auto addPicture = [&](const char* name, const std::string& path, QImage image) {
        try {
            const QSize box(600, 600);
            if (image.isNull() && !path.empty() && FileExists(path))
                image = LoadPicture(path, box);
            if (image.isNull())
                return;
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            doc.addResource(QTextDocument::ImageResource, QUrl(QString("card://") + name), image);
            const QSize shown = image.size().scaled(QSize(side, side), Qt::KeepAspectRatio);
            picture += QString("<img src='card://%1' width='%2' height='%3'>&nbsp;")
                           .arg(name)
                           .arg(shown.width())
                           .arg(shown.height());
        } catch (const std::exception&) {
        }
    };
    addPicture("label", card.ImagePath, card.Front);
    addPicture("back", card.BackImagePath, card.Back);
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
    if (!tastings.isEmpty())
        html += "<h2>Tastings</h2><table>" + tastings + "</table>";
    if (!movements.isEmpty())
        html += "<h2>Bottles</h2><table>" + movements + "</table>";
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
