// The pictures come from SVG files in a resource compiled into the program: a misspelt name or a
// resource the linker dropped renders as a fully transparent picture without any error, so each one is
// checked for what its callers rely on.

#include "ui/Artwork.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct PictureCase {
    const char* name;
    QPixmap (*make)();
    int width;
    int height;
    bool opaque; ///< laid over nothing (a panel's whole face) rather than over a button or a bar
};

std::ostream& operator<<(std::ostream& os, const PictureCase& c) {
    return os << c.name;
}

class ArtworkTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ArtworkTest, HasItsSizeAPictureAndTheRightBackground) {
    const PictureCase& c = GetParam();
    const QImage image = c.make().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(c.width, c.height));

    QSet<QRgb> colours;
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                ++transparent;
            else
                colours.insert(pixel);
        }
    EXPECT_GE(colours.size(), 3) << "a blank picture: its SVG is missing from the resource or empty";
    if (c.opaque)
        EXPECT_EQ(transparent, 0);
    else
        EXPECT_GT(transparent, 0) << "an icon must let the button or bar behind it show";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ArtworkTest,
                         ::testing::Values(PictureCase{"Exit", ExitIcon, 16, 16, false},
                                           PictureCase{"Edit", EditIcon, 16, 16, false},
                                           PictureCase{"Delete", DeleteIcon, 16, 16, false},
                                           PictureCase{"Add", AddIcon, 16, 16, false},
                                           PictureCase{"QuickSearch", QuickSearchIcon, 16, 16, false},
                                           PictureCase{"SettingsPage", SettingsPageIcon, 16, 16, false},
                                           PictureCase{"WinesPage", WinesPageIcon, 16, 16, false},
                                           PictureCase{"AddBottles", AddBottlesIcon, 16, 16, false},
                                           PictureCase{"AddPicture", AddPictureIcon, 16, 16, false},
                                           PictureCase{"DeletePicture", DeletePictureIcon, 16, 16, false},
                                           PictureCase{"NotesTab", NotesTabIcon, 16, 16, false},
                                           PictureCase{"ImageTab", ImageTabIcon, 16, 16, false},
                                           PictureCase{"Ok", OkGlyph, 16, 16, false},
                                           PictureCase{"Cancel", CancelGlyph, 16, 16, false},
                                           PictureCase{"Close", CloseGlyph, 16, 16, false},
                                           PictureCase{"AdvertBackground", AdvertBackground, 20, 20, true},
                                           PictureCase{"AdvertBanner", AdvertBanner, 479, 12, true},
                                           PictureCase{"About", AboutPicture, 240, 51, true}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ApplicationIconTest, OffersTheEmblemFromTitleBarToLauncherSize) {
    const QIcon icon = ApplicationIcon();
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The centre lies on the glass, whatever the size.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corners, size " << size;
    }
}

} // namespace
