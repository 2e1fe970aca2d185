// The windows under a dark palette (Fusion, light text on dark grey, as a dark desktop theme sets):
// every caption reads against what is drawn behind it, every icon stands out from its bar, and the
// advert is drawn dark too. Measured on the pixels the windows paint, not on the colours asked for.

#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "ui/AddBottlesDlg.h"
#include "ui/Artwork.h"
#include "ui/MainUnit.h"
#include "ui/TastingDlg.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(Qt::white);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
    p.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    return p;
}

// The colour most pixels of `area` have, nearly: what the text is drawn on (a gradient's rows
// differ in their last bits).
QRgb Background(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    QHash<QRgb, QRgb> example;
    QRgb most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const QRgb key = pixel & 0xfff0f0f0;
            example.insert(key, pixel);
            if (++counts[key] > counts.value(most))
                most = key;
        }
    return example.value(most);
}

// The highest contrast of any pixel of `area` against its background: the text's stems.
double TextContrast(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return 0;
    const QColor back = QColor::fromRgb(Background(image, inside));
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, ContrastRatio(QColor::fromRgb(image.pixel(x, y)), back));
    return best;
}

// Each visible caption of `window` with the rectangle (in the window) its text is drawn in.
std::vector<std::pair<std::string, QRect>> Captions(QWidget* window) {
    std::vector<std::pair<std::string, QRect>> captions;
    const auto add = [&](QWidget* widget, const QString& what, const QRect& local) {
        const QString name =
            widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
        captions.push_back({(name + " \"" + what + "\"").toStdString(),
                            QRect(widget->mapTo(window, local.topLeft()), local.size())});
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            add(label, label->text(), label->contentsRect());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs, tabs->tabText(i), tabs->tabRect(i).adjusted(4, 3, -4, -3)); // inside its border
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                   button && !button->text().isEmpty()) {
            QStyleOptionButton option;
            option.initFrom(button);
            QRect text = button->rect();
            if (qobject_cast<QCheckBox*>(button))
                text = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
            else if (qobject_cast<QRadioButton*>(button))
                text = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
            // Inside the button's frame, which a default or focused button draws in the highlight.
            add(button, button->text(),
                qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)
                    ? text
                    : text.adjusted(3, 3, -3, -3));
        } else if (auto* group = qobject_cast<QGroupBox*>(widget); group && !group->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            add(group, group->title(),
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                               group));
        }
    }
    return captions;
}

class DarkPaletteTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_oldStyle = QApplication::style()->name();
        m_oldPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkPalette());
    }
    void TearDown() override {
        QApplication::setPalette(m_oldPalette);
        QApplication::setStyle(QStyleFactory::create(m_oldStyle));
        ProgramTest::TearDown();
    }

    // Fails for each caption of `window` that does not read against its background.
    static void ExpectReadableCaptions(QWidget* window) {
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto captions = Captions(window);
        ASSERT_FALSE(captions.empty());
        for (const auto& [what, area] : captions) {
            // Scaled to the grab, which has the screen's pixel ratio.
            const double ratio = image.devicePixelRatio();
            const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                               QSize(int(area.width() * ratio), int(area.height() * ratio)));
            EXPECT_GE(TextContrast(image, pixels), 4.5) << what;
        }
    }

private:
    QString m_oldStyle;
    QPalette m_oldPalette;
};

struct WindowCase {
    const char* Name;
    std::function<std::unique_ptr<TForm>()> Make;
    std::vector<int> Pages; // the pages of the editor or of the main window to look at
};

class DarkWindows : public DarkPaletteTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DarkWindows, ShowEveryCaptionReadable) {
    std::unique_ptr<TForm> form = GetParam().Make();
    form->Show();
    QApplication::processEvents();
    for (int page : GetParam().Pages) {
        if (auto* main = dynamic_cast<TMainFrm*>(form.get()))
            main->MainPageControl->SetActivePageIndex(page);
        else if (auto* editor = dynamic_cast<TfrmWine*>(form.get()))
            editor->ShowPage(page);
        QApplication::processEvents();
        SCOPED_TRACE("page " + std::to_string(page));
        ExpectReadableCaptions(form.get());
    }
    form->Hide();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DarkWindows,
    ::testing::Values(
        WindowCase{"MainWindow", [] { return std::unique_ptr<TForm>(new TMainFrm()); }, {0, 1}},
        WindowCase{"WineEditor", [] { return std::unique_ptr<TForm>(new TfrmWine()); }, {0, 1, 2, 3, 4}},
        WindowCase{"About", [] { return std::unique_ptr<TForm>(new TfrmKVAbout()); }, {0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The small dialogs of a wine's history: a purchase and a tasting.
TEST_F(DarkPaletteTest, TheHistoryDialogsShowEveryCaptionReadable) {
    TAddBottlesDlg bottles(nullptr, "Barolo", {"Vinothek"});
    TTastingDlg tasting(nullptr, TTasting{});
    for (QDialog* dialog : std::initializer_list<QDialog*>{&bottles, &tasting}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        QApplication::processEvents();
        ExpectReadableCaptions(dialog);
        dialog->hide();
    }
}

// The advert below the main window's pages is drawn on a dark ground with text that reads on it,
// also when the dark theme comes while the window is open.
TEST_F(DarkPaletteTest, TheAdvertIsDarkWithReadableText) {
    QApplication::setPalette(QApplication::style()->standardPalette());
    TMainFrm main;
    main.Show();
    QApplication::processEvents();
    QApplication::setPalette(DarkPalette());
    QApplication::processEvents();
    const QImage advert = main.AdvertPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground = QColor::fromRgb(Background(advert, advert.rect()));
    EXPECT_LT(ground.lightness(), 100) << "a pale advert on a dark window: " << ground.name().toStdString();
    EXPECT_GE(TextContrast(advert, advert.rect()), 4.5);
    main.Hide();
}

struct IconCase {
    const char* Name;
    QPixmap (*Make)();
};

class IconsOnDark : public ::testing::TestWithParam<IconCase> {};

// Enough pixels of the icon stand out from a dark bar (3:1, the least for a picture that must be
// made out) to see its shape; and it still does on a light one.
TEST_P(IconsOnDark, StandOutFromTheBarBehindThem) {
    for (const QColor& bar : {DarkPalette().color(QPalette::Window), DarkPalette().color(QPalette::Base),
                              QColor(0xf0, 0xf0, 0xf0)}) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(bar);
        {
            QPainter painter(&image);
            painter.drawPixmap(0, 0, GetParam().Make());
        }
        int standing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (ContrastRatio(QColor::fromRgb(image.pixel(x, y)), bar) >= 3)
                    ++standing;
        EXPECT_GE(standing, 24) << "on " << bar.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconsOnDark,
    ::testing::Values(IconCase{"Exit", ExitIcon}, IconCase{"Edit", EditIcon}, IconCase{"Delete", DeleteIcon},
                      IconCase{"Add", AddIcon}, IconCase{"QuickSearch", QuickSearchIcon},
                      IconCase{"SettingsPage", SettingsPageIcon}, IconCase{"WinesPage", WinesPageIcon},
                      IconCase{"DrinkBottle", DrinkBottleIcon}, IconCase{"AddBottles", AddBottlesIcon},
                      IconCase{"AddPicture", AddPictureIcon}, IconCase{"DeletePicture", DeletePictureIcon},
                      IconCase{"NotesTab", NotesTabIcon}, IconCase{"ImageTab", ImageTabIcon},
                      IconCase{"Ok", OkGlyph}, IconCase{"Cancel", CancelGlyph},
                      IconCase{"Close", CloseGlyph}),
    [](const auto& info) { return std::string(info.param.Name); });

// The light palette keeps the advert as it was designed.
TEST(AdvertOnLight, IsTheDesignedPicture) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    EXPECT_EQ(AdvertBanner(light).toImage(), AdvertBanner().toImage());
    EXPECT_EQ(AdvertBackground(light).toImage(), AdvertBackground().toImage());
}

} // namespace
