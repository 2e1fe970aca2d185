#include "ModalDriver.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Shell.h"
#include "settings/FrmSettings.h"
#include "tests/support/SettingsFile.h"
#include "ui/WebSites.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The start-up instance lives for the whole run, as in the program, so every box made here is the
// one a command makes. No settings file at the start; links go to a list instead of the browser.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveIni();
        m_previousHook = SetShellOpenHook([this](const std::string& url) { m_opened.push_back(url); });
        m_startUp = std::make_unique<TfrmKVAbout>();
    }
    void TearDown() override {
        m_startUp.reset();
        SetShellOpenHook(m_previousHook);
        RemoveIni();
    }

    // Shows `box` modally, runs `whileShown` inside its modal loop once the box is the active
    // window, then closes the box if it is still up.
    static ModalRun RunModal(TfrmKVAbout& box, const std::function<void()>& whileShown) {
        const auto drive = [&](TForm&) { whileShown(); };
        return ::RunModal(box, drive, mrCancel);
    }

    std::unique_ptr<TfrmKVAbout> m_startUp;
    std::vector<std::string> m_opened;
    TShellOpenHook m_previousHook;
};

TControl* FindControl(QWidget& form, const std::string& name) {
    for (QWidget* child : form.findChildren<QWidget*>()) {
        TControl* control = TControl::FromWidget(child);
        if (control && control->Name == name)
            return control;
    }
    return nullptr;
}

// --- names ----------------------------------------------------------------------------------------

TEST_F(AboutTest, BoxesMadeWhileTheStartUpInstanceLivesAreNamedWithSuffixOne) {
    EXPECT_EQ(m_startUp->Name(), "frmKVAbout");
    for (int round = 0; round < 2; ++round) {
        TfrmKVAbout box;
        EXPECT_EQ(box.Name(), "frmKVAbout_1") << "round " << round;
        EXPECT_EQ(box.objectName(), "frmKVAbout_1");
    }
}

// --- design ---------------------------------------------------------------------------------------

TEST_F(AboutTest, FormIsAFixedDialogCentredOnTheDesktop) {
    TfrmKVAbout box;
    EXPECT_EQ(box.Caption(), "About");
    EXPECT_EQ(box.ClientWidth(), 234);
    EXPECT_EQ(box.ClientHeight(), 211);
    EXPECT_EQ(box.BorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_EQ(box.Position(), TPosition::poDesktopCenter);
    EXPECT_EQ(box.Font().Name(), "Tahoma");
    EXPECT_EQ(box.Font().Size(), 8);

    // Not resizable, and no minimise or maximise box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

struct ControlCase {
    const char* name;
    int left, top;
    int width, height;   // -1: sized to its caption
    const char* caption; // nullptr: none to check (the picture, a caption from the settings)
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class AboutDesignTest : public AboutTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(AboutDesignTest, ControlIsPlacedAndCaptionedAsDesigned) {
    const ControlCase& c = GetParam();
    TfrmKVAbout box;
    TControl* control = FindControl(box, c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->Left(), c.left);
    EXPECT_EQ(control->Top(), c.top);
    if (c.width >= 0) {
        EXPECT_EQ(control->Width(), c.width);
        EXPECT_EQ(control->Height(), c.height);
    }
    if (auto* label = dynamic_cast<TLabel*>(control)) {
        if (c.caption) {
            EXPECT_EQ(label->Caption(), c.caption);
        }
        // Sized to the caption: nothing cut off.
        EXPECT_EQ(label->Width(), label->sizeHint().width());
        EXPECT_GE(label->Width(), label->fontMetrics().horizontalAdvance(label->text()));
    } else if (auto* button = dynamic_cast<TBitBtn*>(control)) {
        EXPECT_EQ(button->Caption(), c.caption);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Components, AboutDesignTest,
    ::testing::Values(ControlCase{"Image1", -4, 0, 237, 49, nullptr},
                      ControlCase{"ProgramLabel", 19, 62, -1, -1, "ProgramLabel"},
                      ControlCase{"VersionLabel", 19, 83, -1, -1, "VersionLabel"},
                      // Its caption is a setting: HostNameLinkShowsTheConfiguredHost.
                      ControlCase{"KorvaneLabel", 19, 102, -1, -1, nullptr},
                      ControlCase{"TelmoraLabel", 18, 129, -1, -1, "Telmora Zorororuveze"},
                      ControlCase{"BitBtn1", 64, 168, 97, 29, "Close"}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(AboutTest, PictureIsShownUnscaledAndClippedToItsFrame) {
    TfrmKVAbout box;
    ASSERT_EQ(box.Image1->Picture().size(), QSize(240, 51));
    EXPECT_FALSE(box.Image1->Stretch());
    EXPECT_EQ(box.Image1->DestRect(), QRect(0, 0, 240, 51));
}

TEST_F(AboutTest, LinksLookLikeLinksAndProgramNameIsBold) {
    TfrmKVAbout box;
    for (TLabel* link : {box.KorvaneLabel, box.TelmoraLabel}) {
        SCOPED_TRACE(link->Name);
        EXPECT_EQ(link->Font().Name(), "Tahoma");
        EXPECT_EQ(link->Font().Size(), 8);
        EXPECT_EQ(link->Font().Color(), QColor(Qt::blue));
        EXPECT_EQ(link->Font().Style(), TFontStyles(fsUnderline));
        EXPECT_EQ(link->Cursor(), crHandPoint);
    }
    EXPECT_TRUE(box.ProgramLabel->Font().Style() & fsBold);
    EXPECT_EQ(box.VersionLabel->Font().Style(), TFontStyles(0));
}

TEST_F(AboutTest, CaptionsSetByTheAboutCommandResizeTheLabels) {
    TfrmKVAbout box;
    box.ProgramLabel->SetCaption("Korvane Duze Vidizod, the wine journal");
    box.VersionLabel->SetCaption("1.05");
    for (TLabel* label : {box.ProgramLabel, box.VersionLabel})
        EXPECT_GE(label->Width(), label->fontMetrics().horizontalAdvance(label->text())) << label->Name;
    EXPECT_LT(box.VersionLabel->Width(), box.ProgramLabel->Width());
}

TEST_F(AboutTest, HostNameLinkShowsTheConfiguredHost) {
    {
        TfrmKVAbout box;
        EXPECT_EQ(box.KorvaneLabel->Caption(), ProductHostName()) << "the default host";
    }
    PutIni("[WebSites]\nProductHost=wines.test\n");
    TfrmKVAbout box;
    EXPECT_EQ(box.KorvaneLabel->Caption(), "wines.test");
}

TEST_F(AboutTest, OnlyTheCloseButtonTakesTheFocusAndItIsNeitherDefaultNorCancel) {
    TfrmKVAbout box;
    std::vector<QWidget*> focusable;
    for (QWidget* child : box.findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus)
            focusable.push_back(child);
    }
    EXPECT_EQ(focusable, std::vector<QWidget*>{box.BitBtn1});
    EXPECT_FALSE(box.BitBtn1->Default());
    EXPECT_FALSE(box.BitBtn1->Cancel());
    EXPECT_EQ(box.BitBtn1->ModalResult(), mrNone);
    EXPECT_EQ(box.DefaultButton(), nullptr);
    EXPECT_EQ(box.CancelButton(), nullptr);
}

// --- while shown ----------------------------------------------------------------------------------

struct LinkCase {
    const char* label;
    TLabel* TfrmKVAbout::*link;
    const char* expected;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.label;
}

class AboutLinkTest : public AboutTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AboutLinkTest, ClickOpensTheConfiguredAddressAndLeavesTheBoxOpen) {
    PutIni("[WebSites]\nProductURL=https://wines.test/home\nMakerURL=http://maker.test/\n");
    TfrmKVAbout box;
    const ModalRun run = RunModal(box, [&] { QTest::mouseClick(box.*GetParam().link, Qt::LeftButton); });
    EXPECT_TRUE(run.modal);
    EXPECT_TRUE(run.leftOpen);
    EXPECT_EQ(m_opened, std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Links, AboutLinkTest,
    ::testing::Values(LinkCase{"Product", &TfrmKVAbout::KorvaneLabel, "https://wines.test/home"},
                      LinkCase{"Maker", &TfrmKVAbout::TelmoraLabel, "http://maker.test/"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

struct CloseCase {
    const char* label;
    std::function<void(TfrmKVAbout&)> act;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.label;
}

class AboutCloseTest : public AboutTest, public ::testing::WithParamInterface<CloseCase> {};

// Keys go where the user's keys go: to the widget with the focus (the Close button).
void Key(TfrmKVAbout& box, Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
    QTest::keyClick(target, key);
}

TEST_P(AboutCloseTest, EndsTheModalRunWithCancelAndNothingElse) {
    TfrmKVAbout box;
    box.ProgramLabel->SetCaption("Korvane Duze Vidizod");
    box.VersionLabel->SetCaption("1.05");
    const std::string iniBefore = IniText();

    const ModalRun run = RunModal(box, [&] { GetParam().act(box); });

    EXPECT_EQ(run.focus, box.BitBtn1);
    EXPECT_EQ(run.leftOpen, !GetParam().closes);
    EXPECT_EQ(run.result, mrCancel);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(IniText(), iniBefore); // the About box saves nothing
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutCloseTest,
    ::testing::Values(
        CloseCase{"CloseButton", [](TfrmKVAbout& box) { QTest::mouseClick(box.BitBtn1, Qt::LeftButton); },
                  true},
        CloseCase{"TitleBarCloseBox", [](TfrmKVAbout& box) { box.close(); }, true},
        CloseCase{"Escape", [](TfrmKVAbout& box) { Key(box, Qt::Key_Escape); }, false},
        // No default button: Enter that reaches the form itself presses nothing...
        CloseCase{"EnterOnTheForm", [](TfrmKVAbout& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        // ...while the focused Close button takes Enter like any focused button in a dialog.
        CloseCase{"EnterOnTheFocusedButton", [](TfrmKVAbout& box) { Key(box, Qt::Key_Return); }, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.label); });

} // namespace
