#include "ui/Artwork.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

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

QPixmap Render(const char* name, int width, int height) {
    InitArtworkResource();
    QSvgRenderer renderer(QStringLiteral(":/artwork/%1.svg").arg(QLatin1String(name)));
    // QImage rather than QPixmap while drawing: same result on every platform plugin.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p);
    }
    return QPixmap::fromImage(image);
}

QPixmap Icon(const char* name) {
    return Render(name, kIconSize, kIconSize);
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
