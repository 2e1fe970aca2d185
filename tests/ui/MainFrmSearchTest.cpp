// The main window's other commands run as the user runs them: quick search, the type filter, the
// notes font steps, the About box and the two web sites.

#include "CommandsFixture.h"
#include "ProgramVersion.h"

namespace {

// ---- quick search and filter ----

TEST_F(CommandsTest, EnterInTheSearchEditSearchesAndOtherKeysOnlyType) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_EQ(CurrentName(), "Barolo");

    // Each prefix of "mineral" would already move to Chablis if a key searched.
    QTest::keyClicks(MainFrm->QuickSearchEdit, "mineral");
    StartedProgram::ProcessEvents();
    EXPECT_EQ(CurrentName(), "Barolo");
    EXPECT_EQ(MainFrm->QuickSearchEdit->Text(), "mineral");

    QTest::keyClick(MainFrm->QuickSearchEdit, Qt::Key_Return);
    StartedProgram::ProcessEvents();
    EXPECT_EQ(CurrentName(), "Chablis");
    EXPECT_EQ(CurrentGridRow(), 2);
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "Crisp and mineral.");
    EXPECT_EQ(MainFrm->QuickSearchEdit->Text(), "mineral") << "Enter leaves the text as it is";

    // The search button does the same.
    MainFrm->QuickSearchEdit->SetText("ridge");
    MainFrm->QuickSearchBtn->click();
    EXPECT_EQ(CurrentName(), "Zinfandel");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct FilterCase {
    const char* name;
    TMenuItem* TMainFrm::*item;
    std::vector<std::string> shown;
};

class FilterMenuTest : public CommandsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterMenuTest, ShowsOnlyThatTypeAndNoneShowsAllAgain) {
    const FilterCase& c = GetParam();
    WineDbFile db(kCellar);
    Start(db);

    (MainFrm->*c.item)->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), c.shown);
    if (!c.shown.empty()) {
        EXPECT_EQ(CurrentName(), c.shown.front());
    }

    MainFrm->None1->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Items, FilterMenuTest,
                         ::testing::Values(FilterCase{"White", &TMainFrm::White1, {"Chablis", "chablis"}},
                                           FilterCase{"Red", &TMainFrm::Red1, {"Barolo", "Zinfandel"}},
                                           FilterCase{"Rose", &TMainFrm::Rose1, {"Tavel"}},
                                           FilterCase{"Sparkling", &TMainFrm::Sparkkling1, {"Cava"}},
                                           FilterCase{"None", &TMainFrm::None1, kAllNames}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- notes font ----

struct FontStepCase {
    const char* name;
    int from;
    bool increase;
    int to;
};

class FontStepTest : public CommandsTest, public ::testing::WithParamInterface<FontStepCase> {};

TEST_P(FontStepTest, StepsTheNotesFont) {
    const FontStepCase& c = GetParam();
    Start("");
    m_boxes.Clear();
    MainFrm->WineNotesMemo->Font().SetSize(c.from);
    (c.increase ? MainFrm->IncreaseFontSizeAction : MainFrm->DecreaseFontSizeAction)->Execute();
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Size(), c.to);
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Name(), "Arial") << "only the size changes";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FontStepTest,
    ::testing::Values(FontStepCase{"Up8", 8, true, 9}, FontStepCase{"Up11", 11, true, 12},
                      FontStepCase{"Up12", 12, true, 14}, FontStepCase{"Down12", 12, false, 10},
                      FontStepCase{"Down9", 9, false, 8}, FontStepCase{"Up31", 31, true, 33},
                      FontStepCase{"UpStaysAt32", 32, true, 32}, FontStepCase{"DownStaysAt4", 4, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, TheNextEditorTakesTheNotesFontSizeButNotItsName) {
    WineDbFile db(kCellar);
    Start(db);
    MainFrm->IncreaseFontSizeAction->Execute();
    MainFrm->IncreaseFontSizeAction->Execute();
    ASSERT_EQ(MainFrm->WineNotesMemo->Font().Size(), 10);

    for (TSpeedButton* button : {MainFrm->AddBtn, MainFrm->EditBtn}) {
        int size = 0;
        std::string name;
        RunWithEditor([&] { button->click(); },
                      [&](TfrmWine& editor) {
                          size = editor.NotesMemo->Font().Size();
                          name = editor.NotesMemo->Font().Name();
                          editor.CancelBtn->click();
                      });
        EXPECT_EQ(size, 10) << button->Name;
        EXPECT_EQ(name, "MS Sans Serif") << button->Name;
    }
}

// ---- About and the web sites ----

TEST_F(CommandsTest, AboutShowsItsOwnBoxWithTheVersionAndCloseEndsIt) {
    WineDbFile db(kCellar);
    Start(db);
    std::string name, program, version, caption, button;
    ModalDriver driver([&](TForm& form) {
        auto* about = dynamic_cast<TfrmKVAbout*>(&form);
        if (!about) {
            ADD_FAILURE() << "a modal window other than the About box came up";
            form.Close();
            return;
        }
        name = about->Name();
        caption = about->Caption();
        program = about->ProgramLabel->Caption();
        version = about->VersionLabel->Caption();
        button = about->BitBtn1->Caption();
        about->BitBtn1->click();
    });
    MainFrm->About1->Click();
    StartedProgram::ProcessEvents();

    ASSERT_TRUE(driver.Driven());
    EXPECT_FALSE(driver.TimedOut()) << "\"Close\" did not end the box";
    EXPECT_EQ(name, "frmKVAbout_1");
    EXPECT_EQ(caption, "About");
    EXPECT_EQ(program, "Korvane Duze Vidizod");
    EXPECT_EQ(version, kProgramVersion) << "the project's version, as the programs' --version";
    EXPECT_EQ(button, "Close");
    // The command's box is gone; only the never-shown start-up instance remains.
    int aboutBoxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        aboutBoxes += dynamic_cast<TfrmKVAbout*>(widget) ? 1 : 0;
    EXPECT_EQ(aboutBoxes, 1);
    EXPECT_FALSE(frmKVAbout->isVisible());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct WebSiteCase {
    const char* name;
    std::function<void()> click;
    std::string opened;
};

class WebSiteTest : public CommandsTest, public ::testing::WithParamInterface<WebSiteCase> {};

TEST_P(WebSiteTest, OpensItsAddressOnce) {
    const WebSiteCase& c = GetParam();
    WriteSetting("WebSites", "ProductURL", "https://product.test/journal");
    WriteSetting("WebSites", "MakerURL", "https://maker.test/");
    WineDbFile db(kCellar);
    Start(db);
    std::vector<std::string> opened;
    TShellOpenHook previous = SetShellOpenHook([&](const std::string& url) { opened.push_back(url); });

    c.click();
    StartedProgram::ProcessEvents();
    SetShellOpenHook(previous);

    EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, WebSiteTest,
    ::testing::Values(WebSiteCase{"HelpWebSite", [] { MainFrm->WebSite1->Click(); }, "https://maker.test/"},
                      WebSiteCase{"Banner", [] { QTest::mouseClick(MainFrm->Image1, Qt::LeftButton); },
                                  "https://product.test/journal"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
