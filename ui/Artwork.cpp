#include "ui/Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>
#include <functional>

namespace {

const QColor kInk(0x37, 0x3B, 0x45);
const QColor kWine(0x8E, 0x1B, 0x3F);
const QColor kWineDark(0x52, 0x0C, 0x22);
const QColor kWineLight(0xC8, 0x3E, 0x68);
const QColor kGreen(0x2E, 0x9A, 0x48);
const QColor kGreenDark(0x1B, 0x6B, 0x30);
const QColor kRed(0xD8, 0x32, 0x32);
const QColor kRedDark(0x9A, 0x1C, 0x1C);
const QColor kPaper(0xFC, 0xFB, 0xF7);

constexpr int kIconSize = 16;

QPixmap Draw(int width, int height, const std::function<void(QPainter&)>& paint) {
    // QImage rather than QPixmap while drawing: same result on every platform plugin.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p);
    }
    return QPixmap::fromImage(image);
}

QPixmap DrawIcon(const std::function<void(QPainter&)>& paint) { return Draw(kIconSize, kIconSize, paint); }

QPen Outline(const QColor& colour, qreal width = 1.0) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QLinearGradient Vertical(qreal top, qreal bottom, const QColor& a, const QColor& b) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// A small landscape: sky, sun and two hills in a frame.
void PaintLandscape(QPainter& p, const QRectF& frame) {
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(frame.top(), frame.bottom(), QColor(0x9F, 0xD3, 0xF7), QColor(0xE3, 0xF2, 0xFD)));
    p.drawRect(frame);
    const qreal w = frame.width(), h = frame.height();
    p.setBrush(QColor(0xFF, 0xB3, 0x00));
    p.drawEllipse(QPointF(frame.left() + w * 0.72, frame.top() + h * 0.30), w * 0.12, w * 0.12);
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom());
    hills.lineTo(frame.left(), frame.top() + h * 0.78);
    hills.lineTo(frame.left() + w * 0.33, frame.top() + h * 0.42);
    hills.lineTo(frame.left() + w * 0.58, frame.top() + h * 0.72);
    hills.lineTo(frame.left() + w * 0.75, frame.top() + h * 0.56);
    hills.lineTo(frame.right(), frame.top() + h * 0.86);
    hills.lineTo(frame.right(), frame.bottom());
    hills.closeSubpath();
    p.setBrush(Vertical(frame.top() + h * 0.4, frame.bottom(), QColor(0x66, 0xBB, 0x6A),
                        QColor(0x2E, 0x7D, 0x32)));
    p.drawPath(hills);
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(kInk));
    p.drawRect(frame);
}

// A round badge in the lower right corner, for the add and delete picture buttons.
void PaintBadge(QPainter& p, const QColor& fill, const QColor& edge, bool plus) {
    const QPointF c(11.5, 11.5);
    p.setPen(Outline(edge));
    p.setBrush(fill);
    p.drawEllipse(c, 4.0, 4.0);
    p.setPen(Outline(Qt::white, 1.6));
    const qreal r = plus ? 2.2 : 1.6;
    if (plus) {
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    } else {
        p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        p.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
    }
}

// The bowl of a wine glass between `left` and `right`, its rim at `top`, its bottom at `bottom`.
QPainterPath GlassBowl(qreal left, qreal right, qreal top, qreal bottom) {
    const qreal mid = (left + right) / 2, w = right - left, h = bottom - top;
    QPainterPath bowl;
    bowl.moveTo(left + w * 0.04, top);
    bowl.lineTo(right - w * 0.04, top);
    bowl.cubicTo(right + w * 0.06, top + h * 0.45, right - w * 0.12, bottom, mid, bottom);
    bowl.cubicTo(left + w * 0.12, bottom, left - w * 0.06, top + h * 0.45, left + w * 0.04, top);
    bowl.closeSubpath();
    return bowl;
}

// A wine glass filling the rectangle, wine up to `wineLevel` (0 empty .. 1 full bowl).
void PaintGlass(QPainter& p, const QRectF& r, qreal wineLevel, const QColor& line, qreal lineWidth,
                const QColor& glassTint) {
    const qreal bowlBottom = r.top() + r.height() * 0.60;
    const QPainterPath bowl = GlassBowl(r.left(), r.right(), r.top(), bowlBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(glassTint);
    p.drawPath(bowl);
    const qreal surface = bowlBottom - (bowlBottom - r.top()) * wineLevel;
    p.save();
    p.setClipPath(bowl);
    p.setBrush(Vertical(surface, bowlBottom, kWineLight, kWineDark));
    p.drawRect(QRectF(r.left() - 1, surface, r.width() + 2, bowlBottom - surface + 1));
    p.restore();

    const qreal mid = r.center().x();
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(line, lineWidth));
    p.drawPath(bowl);
    p.drawLine(QPointF(mid, bowlBottom), QPointF(mid, r.bottom() - lineWidth));
    QPainterPath foot;
    foot.moveTo(mid - r.width() * 0.36, r.bottom() - lineWidth / 2);
    foot.quadTo(mid, r.bottom() - r.height() * 0.12, mid + r.width() * 0.36, r.bottom() - lineWidth / 2);
    p.drawPath(foot);
}

// Colour of the advert panel's background at height `t` (0 top .. 1 bottom).
QColor AdvertColourAt(qreal t) {
    const QColor top(0xF7, 0xEF, 0xF1), bottom(0xE2, 0xCC, 0xD3);
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

constexpr int kAdvertPanelHeight = 25;

QFont PixelFont(const QStringList& families, QFont::StyleHint hint, int pixelSize, int weight) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint, QFont::PreferAntialias);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace

QPixmap ExitIcon() {
    return DrawIcon([](QPainter& p) {
        // A doorway with its door swung open and an arrow leaving through it.
        p.setPen(Outline(kInk));
        p.setBrush(QColor(0x4E, 0x34, 0x2E));
        p.drawRect(QRectF(2.5, 1.5, 8, 13));
        QPainterPath door;
        door.moveTo(2.5, 1.5);
        door.lineTo(6.5, 3.0);
        door.lineTo(6.5, 15.0);
        door.lineTo(2.5, 14.5);
        door.closeSubpath();
        p.setBrush(Vertical(1, 15, QColor(0xD7, 0xA0, 0x6A), QColor(0xA1, 0x6B, 0x3F)));
        p.drawPath(door);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xD5, 0x4F));
        p.drawEllipse(QPointF(5.3, 8.5), 0.7, 0.7);

        QPainterPath arrow;
        arrow.moveTo(8.0, 6.5);
        arrow.lineTo(11.5, 6.5);
        arrow.lineTo(11.5, 4.0);
        arrow.lineTo(15.5, 8.0);
        arrow.lineTo(11.5, 12.0);
        arrow.lineTo(11.5, 9.5);
        arrow.lineTo(8.0, 9.5);
        arrow.closeSubpath();
        p.setPen(Outline(kGreenDark));
        p.setBrush(Vertical(4, 12, QColor(0x6C, 0xC9, 0x7C), kGreen));
        p.drawPath(arrow);
    });
}

QPixmap EditIcon() {
    return DrawIcon([](QPainter& p) {
        // A pencil lying from the lower left to the upper right, drawn along the x axis.
        p.translate(8, 8);
        p.rotate(-45);
        p.setPen(Outline(kInk, 0.9));
        p.setBrush(QColor(0xF4, 0x8F, 0xB1));
        p.drawRoundedRect(QRectF(5.0, -2.2, 3.0, 4.4), 0.8, 0.8);          // eraser
        p.setBrush(QColor(0xB0, 0xBE, 0xC5));
        p.drawRect(QRectF(3.6, -2.2, 1.6, 4.4));                            // ferrule
        p.setBrush(Vertical(-2.2, 2.2, QColor(0xFF, 0xD5, 0x4F), QColor(0xF5, 0x9E, 0x0B)));
        p.drawRect(QRectF(-4.0, -2.2, 7.6, 4.4));                           // body
        QPainterPath tip;
        tip.moveTo(-4.0, -2.2);
        tip.lineTo(-8.0, 0);
        tip.lineTo(-4.0, 2.2);
        tip.closeSubpath();
        p.setBrush(QColor(0xF3, 0xD9, 0xB1));
        p.drawPath(tip);
        QPainterPath lead;
        lead.moveTo(-6.6, -0.75);
        lead.lineTo(-8.0, 0);
        lead.lineTo(-6.6, 0.75);
        lead.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPath(lead);
    });
}

QPixmap DeleteIcon() {
    return DrawIcon([](QPainter& p) {
        // A waste bin.
        p.setPen(Outline(kRedDark));
        p.setBrush(Vertical(4, 15, QColor(0xF2, 0x6B, 0x6B), kRed));
        QPainterPath body;
        body.moveTo(3.5, 5.0);
        body.lineTo(12.5, 5.0);
        body.lineTo(11.5, 14.5);
        body.lineTo(4.5, 14.5);
        body.closeSubpath();
        p.drawPath(body);
        p.setPen(Outline(QColor(255, 255, 255, 170), 1.0));
        for (qreal x : {6.2, 8.0, 9.8})
            p.drawLine(QPointF(x, 7.0), QPointF(x, 12.6));
        p.setPen(Outline(kRedDark));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(2.5, 2.8, 11, 2.0), 0.8, 0.8);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6.2, 1.0, 3.6, 1.8), 0.6, 0.6);
    });
}

QPixmap AddIcon() {
    return DrawIcon([](QPainter& p) {
        QPainterPath plus;
        plus.setFillRule(Qt::WindingFill);
        plus.addRoundedRect(QRectF(1.5, 5.8, 13, 4.4), 1.2, 1.2);
        plus.addRoundedRect(QRectF(5.8, 1.5, 4.4, 13), 1.2, 1.2);
        p.setPen(Outline(kGreenDark));
        p.setBrush(Vertical(1, 15, QColor(0x6C, 0xC9, 0x7C), kGreen));
        p.drawPath(plus.simplified());
    });
}

QPixmap QuickSearchIcon() {
    return DrawIcon([](QPainter& p) {
        p.setPen(Outline(QColor(0x5D, 0x40, 0x37), 3.0));
        p.drawLine(QPointF(10.2, 10.2), QPointF(14.2, 14.2));        // handle
        const QPointF c(6.5, 6.5);
        QRadialGradient glass(QPointF(5.2, 5.2), 5.0);
        glass.setColorAt(0, QColor(0xFF, 0xFF, 0xFF, 235));
        glass.setColorAt(1, QColor(0xBB, 0xDE, 0xFB, 235));
        p.setBrush(glass);
        p.setPen(Outline(kInk, 1.7));
        p.drawEllipse(c, 4.6, 4.6);
        p.setPen(Outline(QColor(255, 255, 255, 220), 1.0));
        p.drawArc(QRectF(3.6, 3.6, 5.8, 5.8), 100 * 16, 70 * 16);    // glint
    });
}

QPixmap SettingsPageIcon() {
    return DrawIcon([](QPainter& p) {
        // A gear wheel: eight teeth around a hub with a hole.
        const QPointF c(8, 8);
        const int teeth = 8;
        const qreal outer = 7.3, root = 5.4;
        QPolygonF wheel;
        for (int i = 0; i < teeth; ++i) {
            const qreal a = 2 * std::numbers::pi * i / teeth;
            const qreal half = std::numbers::pi / teeth;
            for (auto [da, r] : {std::pair{-half * 0.95, root}, {-half * 0.45, outer}, {half * 0.45, outer},
                                 {half * 0.95, root}})
                wheel << c + QPointF(r * std::cos(a + da), r * std::sin(a + da));
        }
        QPainterPath gear;
        gear.addPolygon(wheel);
        gear.closeSubpath();
        gear.addEllipse(c, 2.2, 2.2);  // odd-even fill: the hole
        p.setPen(Outline(kInk, 0.9));
        p.setBrush(Vertical(1, 15, QColor(0xB0, 0xBE, 0xC5), QColor(0x60, 0x7D, 0x8B)));
        p.drawPath(gear);
    });
}

QPixmap WinesPageIcon() {
    return DrawIcon([](QPainter& p) {
        PaintGlass(p, QRectF(3.5, 1.0, 9, 14.5), 0.55, kInk, 1.0, QColor(0xE3, 0xF2, 0xFD, 200));
    });
}

QPixmap AddPictureIcon() {
    return DrawIcon([](QPainter& p) {
        PaintLandscape(p, QRectF(0.5, 1.5, 12, 10));
        PaintBadge(p, kGreen, kGreenDark, true);
    });
}

QPixmap DeletePictureIcon() {
    return DrawIcon([](QPainter& p) {
        PaintLandscape(p, QRectF(0.5, 1.5, 12, 10));
        PaintBadge(p, kRed, kRedDark, false);
    });
}

QPixmap NotesTabIcon() {
    return DrawIcon([](QPainter& p) {
        // A sheet of notes with a folded corner.
        QPainterPath sheet;
        sheet.moveTo(2.5, 1.5);
        sheet.lineTo(10.0, 1.5);
        sheet.lineTo(13.5, 5.0);
        sheet.lineTo(13.5, 14.5);
        sheet.lineTo(2.5, 14.5);
        sheet.closeSubpath();
        p.setPen(Outline(kInk));
        p.setBrush(kPaper);
        p.drawPath(sheet);
        QPainterPath fold;
        fold.moveTo(10.0, 1.5);
        fold.lineTo(10.0, 5.0);
        fold.lineTo(13.5, 5.0);
        fold.closeSubpath();
        p.setBrush(QColor(0xCF, 0xD8, 0xDC));
        p.drawPath(fold);
        p.setPen(Outline(kWine, 1.0));
        p.drawLine(QPointF(4.5, 5.5), QPointF(8.0, 5.5));
        p.setPen(Outline(QColor(0x78, 0x90, 0x9C), 1.0));
        for (qreal y : {8.0, 10.25, 12.5})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    });
}

QPixmap ImageTabIcon() {
    return DrawIcon([](QPainter& p) { PaintLandscape(p, QRectF(1.5, 2.5, 13, 11)); });
}

QPixmap OkGlyph() {
    return DrawIcon([](QPainter& p) {
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.3, 12.3);
        tick.lineTo(13.5, 3.8);
        p.setPen(Outline(kGreen, 2.6));
        p.drawPath(tick);
    });
}

QPixmap CancelGlyph() {
    return DrawIcon([](QPainter& p) {
        p.setPen(Outline(kRed, 2.6));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QPixmap CloseGlyph() {
    return DrawIcon([](QPainter& p) {
        // A cross in a round button, so it reads apart from Cancel's bare cross.
        p.setPen(Outline(QColor(0x45, 0x4F, 0x5A)));
        p.setBrush(Vertical(1, 15, QColor(0x90, 0x9C, 0xA8), QColor(0x5F, 0x6B, 0x78)));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(Outline(Qt::white, 1.8));
        p.drawLine(QPointF(5.6, 5.6), QPointF(10.4, 10.4));
        p.drawLine(QPointF(10.4, 5.6), QPointF(5.6, 10.4));
    });
}

QPixmap AdvertBackground() {
    return Draw(20, 20, [](QPainter& p) {
        for (int y = 0; y < 20; ++y)
            p.fillRect(0, y, 20, 1, AdvertColourAt((y + 0.5) / 20));
    });
}

QPixmap AdvertBanner() {
    const int width = 479, height = 12;
    return Draw(width, height, [=](QPainter& p) {
        // Each row matches the stretched background behind it, so only the text and the rules show.
        const int offset = (kAdvertPanelHeight - height) / 2;
        for (int y = 0; y < height; ++y)
            p.fillRect(0, y, width, 1, AdvertColourAt((offset + y + 0.5) / kAdvertPanelHeight));

        const QString text = QStringLiteral("Korvane Duze Vidizod - wine journal");
        const QFont font = PixelFont({"DejaVu Sans", "Verdana", "Arial", "Helvetica"}, QFont::SansSerif, 9,
                                     QFont::DemiBold);
        p.setFont(font);
        const QFontMetricsF fm(font);
        const qreal textWidth = fm.horizontalAdvance(text);
        const qreal left = (width - textWidth) / 2;
        const qreal baseline = (height + fm.capHeight()) / 2.0;
        p.setPen(kWine);
        p.drawText(QPointF(std::round(left), std::round(baseline)), text);

        // Hairlines that fade out towards the ends, and a small grape of three dots at their inner ends.
        const qreal gap = 10, mid = height / 2.0;
        auto rule = [&](qreal from, qreal to) {
            QLinearGradient g(from, 0, to, 0);
            g.setColorAt(0, QColor(kWine.red(), kWine.green(), kWine.blue(), 0));
            g.setColorAt(1, QColor(kWine.red(), kWine.green(), kWine.blue(), 150));
            p.setPen(QPen(QBrush(g), 1.0));
            p.drawLine(QPointF(from, mid), QPointF(to, mid));
        };
        rule(12, left - gap - 6);
        rule(width - 12, left + textWidth + gap + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(kWineLight);
        for (qreal x : {left - gap, left + textWidth + gap}) {
            p.drawEllipse(QPointF(x - 1.6, mid - 1.2), 1.4, 1.4);
            p.drawEllipse(QPointF(x + 1.6, mid - 1.2), 1.4, 1.4);
            p.drawEllipse(QPointF(x, mid + 1.5), 1.4, 1.4);
        }
    });
}

QPixmap AboutPicture() {
    const int width = 240, height = 51;
    return Draw(width, height, [=](QPainter& p) {
        QLinearGradient back(0, 0, width, height);
        back.setColorAt(0, QColor(0x3A, 0x06, 0x16));
        back.setColorAt(0.65, QColor(0x7A, 0x14, 0x34));
        back.setColorAt(1, QColor(0xA8, 0x2A, 0x52));
        p.fillRect(0, 0, width, height, back);
        // A soft light behind the glass.
        QRadialGradient glow(QPointF(206, 24), 34);
        glow.setColorAt(0, QColor(255, 220, 230, 70));
        glow.setColorAt(1, QColor(255, 220, 230, 0));
        p.fillRect(0, 0, width, height, glow);

        // The frame that shows this picture hides its first four columns and its edges: keep clear.
        const qreal left = 12, textRight = 182;
        QFont title = PixelFont({"DejaVu Serif", "Georgia", "Times New Roman", "Nimbus Roman"}, QFont::Serif,
                                18, QFont::Bold);
        while (title.pixelSize() > 10 && QFontMetricsF(title).horizontalAdvance("Korvane Duze Vidizod") >
                                             textRight - left)
            title.setPixelSize(title.pixelSize() - 1);
        p.setFont(title);
        p.setPen(QColor(0, 0, 0, 90));
        p.drawText(QPointF(left + 1, 25), "Korvane Duze Vidizod");  // shadow
        p.setPen(QColor(0xFF, 0xF6, 0xF2));
        p.drawText(QPointF(left, 24), "Korvane Duze Vidizod");

        QFont subtitle = PixelFont({"DejaVu Sans", "Verdana", "Arial", "Helvetica"}, QFont::SansSerif, 10,
                                   QFont::Normal);
        subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        p.setFont(subtitle);
        p.setPen(QColor(0xF2, 0xC4, 0xD0));
        p.drawText(QPointF(left + 1, 39), "WINE JOURNAL");

        p.setPen(QPen(QColor(0xF2, 0xC4, 0xD0, 120), 1.0));
        p.drawLine(QPointF(left + 1, 30.5), QPointF(textRight - 20, 30.5));

        PaintGlass(p, QRectF(192, 5, 28, 41), 0.55, QColor(255, 255, 255, 220), 1.4,
                   QColor(255, 255, 255, 40));
        // A highlight on the bowl.
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(195.5, -4, 14, 30), 195 * 16, 50 * 16);
    });
}
