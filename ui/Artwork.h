#pragma once

// The program's pictures: SVG files compiled into the executable as a Qt resource (ui/artwork/), so that
// it needs no image files beside it. Each call renders afresh; callers keep the result where it is used.

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

// Toolbar, menu and page pictures, 16 x 16 with transparency.
QPixmap ExitIcon();
QPixmap EditIcon();
QPixmap DeleteIcon();
QPixmap AddIcon();
QPixmap QuickSearchIcon();  ///< a magnifier
QPixmap SettingsPageIcon(); ///< a gear wheel
QPixmap WinesPageIcon();    ///< a wine glass
QPixmap DrinkBottleIcon();  ///< a wine bottle
QPixmap AddBottlesIcon();   ///< a wine bottle with a plus
QPixmap AddPictureIcon();
QPixmap DeletePictureIcon();
QPixmap NotesTabIcon();
QPixmap ImageTabIcon();

// Button glyphs, 16 x 16 with transparency.
QPixmap OkGlyph();     ///< a green tick
QPixmap CancelGlyph(); ///< a red cross
QPixmap CloseGlyph();

/// 20 x 20 opaque tile of a soft vertical gradient, meant to be stretched over the advert panel.
QPixmap AdvertBackground();
/// 479 x 12 opaque banner; its rows continue AdvertBackground as it looks stretched to a height of 25
/// with the banner centred on it.
QPixmap AdvertBanner();
/// The same two drawn in `palette`'s colours where its window colour is dark (light ink on a dark
/// ground, the wine's hue kept); on a light palette exactly the designed pictures.
QPixmap AdvertBackground(const QPalette& palette);
QPixmap AdvertBanner(const QPalette& palette);
/// The contrast ratio of two colours as readers of text perceive it: from 1 (the same) to 21
/// (black on white), from their relative luminance; 4.5 is the least for small text.
double ContrastRatio(const QColor& a, const QColor& b);
/// 240 x 51 opaque header picture of the About box: the product name on a wine-red gradient.
QPixmap AboutPicture();

/// The program's emblem at the usual icon sizes from 16 to 256, for the windows' title bars and task
/// switchers; the same picture is installed as the desktop's application icon.
QIcon ApplicationIcon();
