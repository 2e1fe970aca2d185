#include "ui/PrintPage.h"

#include "platform/forms/DateFormat.h"

#include <QDate>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

namespace {
QString Today() {
    return QDate::currentDate().toString(ShortDateFormat());
}
} // namespace

QRect PageArea(const QPrinter& printer) {
    return QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
}

void PaintFoot(QPainter& p, const QRect& area, int page, int pages) {
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, Today());
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, QString("Page %1 of %2").arg(page).arg(pages));
}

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
