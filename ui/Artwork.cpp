#include "ui/Artwork.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

// Outside any namespace, as Q_INIT_RESOURCE requires. Calling it from here also makes the linker keep
// the resource of this static library in every program that draws a picture.
static void InitArtworkResource() {
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    (void)done;
}

namespace {

constexpr int kIconSize = 16;

QByteArray Source(const char* name) {
    InitArtworkResource();
    QFile file(QStringLiteral(":/artwork/%1.svg").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPixmap Render(const QByteArray& svg, int width, int height) {
    QSvgRenderer renderer(svg);
    // QImage rather than QPixmap while drawing: same result on every platform plugin.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p);
    }
    return QPixmap::fromImage(image);
}

QPixmap Render(const char* name, int width, int height) {
    return Render(Source(name), width, height);
}

QPixmap Icon(const char* name) {
    return Render(name, kIconSize, kIconSize);
}

double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The advert's designed colours: the ground's gradient, the ink of the text and rules, the grapes.
constexpr const char* kGroundTop = "#F7EFF1";
constexpr const char* kGroundBottom = "#E2CCD3";
constexpr const char* kInk = "#8E1B3F";
constexpr const char* kGrapes = "#C83E68";
constexpr int kWineHue = 341;

// The advert's SVG `name` in `palette`'s colours: on a dark window colour a ground of that colour
// and a light wine-red ink that still reads on it; a light palette keeps the designed colours.
QByteArray AdvertSource(const char* name, const QPalette& palette) {
    QByteArray svg = Source(name);
    const QColor window = palette.color(QPalette::Window);
    if (window.lightness() >= 128)
        return svg;
    const QColor top = window.lighter(130);
    const QColor bottom = window;
    QColor ink;
    for (int lightness = 150; lightness <= 255; lightness += 5) {
        ink = QColor::fromHsl(kWineHue, 160, lightness);
        if (ContrastRatio(ink, top) >= 4.5)
            break;
    }
    const QColor grapes = QColor::fromHsl(kWineHue, 140, std::min(255, ink.lightness() - 20));
    const auto name8 = [](const QColor& c) { return c.name().toUpper().toLatin1(); };
    svg.replace(kGroundTop, name8(top));
    svg.replace(kGroundBottom, name8(bottom));
    svg.replace(kInk, name8(ink));
    svg.replace(kGrapes, name8(grapes));
    return svg;
}

} // namespace

QPixmap ExitIcon() {
    return Icon("exit");
}

QPixmap EditIcon() {
    return Icon("edit");
}

QPixmap DeleteIcon() {
    return Icon("delete");
}

QPixmap AddIcon() {
    return Icon("add");
}

QPixmap QuickSearchIcon() {
    return Icon("quick-search");
}

QPixmap SettingsPageIcon() {
    return Icon("settings-page");
}

QPixmap WinesPageIcon() {
    return Icon("wines-page");
}

QPixmap DrinkBottleIcon() {
    return Icon("drink-bottle");
}

QPixmap AddBottlesIcon() {
    return Icon("add-bottles");
}

QPixmap AddPictureIcon() {
    return Icon("add-picture");
}

QPixmap DeletePictureIcon() {
    return Icon("delete-picture");
}

QPixmap NotesTabIcon() {
    return Icon("notes-tab");
}

QPixmap ImageTabIcon() {
    return Icon("image-tab");
}

QPixmap OkGlyph() {
    return Icon("ok");
}

QPixmap CancelGlyph() {
    return Icon("cancel");
}

QPixmap CloseGlyph() {
    return Icon("close");
}

QPixmap AdvertBackground() {
    return Render("advert-background", 20, 20);
}

QPixmap AdvertBanner() {
    return Render("advert-banner", 479, 12);
}

QPixmap AdvertBackground(const QPalette& palette) {
    return Render(AdvertSource("advert-background", palette), 20, 20);
}

QPixmap AdvertBanner(const QPalette& palette) {
    return Render(AdvertSource("advert-banner", palette), 479, 12);
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPixmap AboutPicture() {
    return Render("about", 240, 51);
}

QIcon ApplicationIcon() {
    // Rendered here rather than handed to QIcon as a file, which would need Qt's SVG icon engine plugin.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Render("emblem", size, size));
    return icon;
}
