// Working the forms without a mouse: accelerators of menu captions, F10 and Alt+letter on the menu
// bar, Tab to tool buttons, and the names a screen reader gives glyph-only buttons and edits.

#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/MainMenu.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/SpeedButton.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct HotkeyCase {
    const char* Name;
    std::vector<std::string> Captions;
    std::vector<std::string> Shown;
};

class MenuHotkeys : public ::testing::TestWithParam<HotkeyCase> {};

// Among the items of one menu each caption without a mark of its own gets its first letter or digit
// that no other item uses; marks the captions carry are kept and reserve their letters.
TEST_P(MenuHotkeys, FirstFreeLetterOfEachCaption) {
    const HotkeyCase& c = GetParam();
    TForm form("HotkeyForm");
    TMainMenu menu(&form);
    TMenuItem* parent = new TMenuItem(&form);
    parent->SetCaption("Top");
    menu.Add(parent);
    std::vector<TMenuItem*> items;
    for (const std::string& caption : c.Captions) {
        items.push_back(new TMenuItem(&form));
        items.back()->SetCaption(caption);
        parent->Add(items.back());
    }
    std::vector<std::string> shown;
    for (size_t i = 0; i < items.size(); ++i) {
        shown.push_back(items[i]->ShownCaption());
        EXPECT_EQ(items[i]->Caption(), c.Captions[i]) << "the caption itself stays as given";
    }
    EXPECT_EQ(shown, c.Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuHotkeys,
    ::testing::Values(HotkeyCase{"MenuBar", {"File", "Options", "Help"}, {"&File", "&Options", "&Help"}},
                      HotkeyCase{"SharedFirstLetters",
                                 {"White", "Red", "Rose", "Sparkling", "None"},
                                 {"&White", "&Red", "R&ose", "&Sparkling", "&None"}},
                      HotkeyCase{"OwnMarkReservesItsLetter", {"Save", "&Settings"}, {"S&ave", "&Settings"}},
                      HotkeyCase{"BlanksAndDigitsAndNoLetterLeft",
                                 {"A", "a", " 2 Up", "Delete Wine "},
                                 {"&A", "a", " &2 Up", "&Delete Wine "}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MenuHotkeys, ACaptionTakenFromAnActionLaterGetsOneToo) {
    TForm form("HotkeyForm");
    TMainMenu menu(&form);
    auto* list = new TActionList(&form);
    auto* about = new TAction(list);
    auto* help = new TMenuItem(&form);
    help->SetCaption("Help");
    menu.Add(help);
    auto* item = new TMenuItem(&form);
    item->SetAction(about);
    help->Add(item);
    about->SetCaption("About");
    EXPECT_EQ(item->ShownCaption(), "&About");
}

class MenuBarKeys : public ::testing::Test {
protected:
    void SetUp() override {
        m_form.SetClientSize(300, 200);
        m_menu = new TMainMenu(&m_form);
        for (const char* caption : {"File", "Options", "Help"}) {
            auto* top = new TMenuItem(&m_form);
            top->SetCaption(caption);
            m_menu->Add(top);
            auto* sub = new TMenuItem(&m_form);
            sub->SetCaption(std::string("In ") + caption);
            top->Add(sub);
            m_tops.push_back(top);
        }
        m_form.Show();
        QApplication::setActiveWindow(&m_form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // The menu that the key opened, or nullptr.
    QMenu* OpenMenu() {
        QTest::qWait(50);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    TForm m_form{"MenuBarForm"};
    TMainMenu* m_menu = nullptr;
    std::vector<TMenuItem*> m_tops;
};

TEST_F(MenuBarKeys, AltAndAcceleratorOpenThatMenu) {
    QTest::keyClick(&m_form, Qt::Key_O, Qt::AltModifier);
    QMenu* open = OpenMenu();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open, m_tops[1]->QtAction()->menu());
}

TEST_F(MenuBarKeys, F10OpensTheFirstMenu) {
    QTest::keyClick(&m_form, Qt::Key_F10);
    QMenu* open = OpenMenu();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open, m_tops[0]->QtAction()->menu());
}

// A glyph-only tool button is named by its own hint, else its action's hint, caption or name.
TEST(AccessibleNames, GlyphOnlyButtonsAreNamed) {
    TForm form("NamesForm");
    auto* list = new TActionList(&form);
    auto action = [&](const char* name, const char* hint) {
        auto* a = new TAction(list);
        a->Name = name;
        a->SetHint(hint);
        return a;
    };
    struct Case {
        TAction* Action;
        const char* OwnHint;
        const char* Expected;
    };
    const Case cases[] = {{action("AddWineAction", "Add Wine"), "", "Add Wine"},
                          {action("QuickSearchAction", ""), "Quick Search", "Quick Search"},
                          {action("AddImageAction", ""), "", "Add Image"}};
    std::vector<TSpeedButton*> buttons;
    for (const Case& c : cases) {
        auto* button = new TSpeedButton(&form);
        button->SetAction(c.Action);
        button->SetHint(c.OwnHint); // after the action, as a form designer's own hint comes
        buttons.push_back(button);
    }
    form.Show();
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->accessibleName().toStdString(), cases[i].Expected) << i;
}

// An edit without a name is named by its hint, the label just left of it, or its group box.
TEST(AccessibleNames, UnlabeledEditsTakeTheirNeighboursCaption) {
    TForm form("NamesForm");
    form.SetClientSize(400, 200);
    auto* far = new TLabel(&form);
    far->SetCaption("Far away");
    far->SetBounds(0, 10, 40, 13);
    auto* label = new TLabel(&form);
    label->SetCaption("Vintage");
    label->SetBounds(60, 12, 50, 13);
    auto* byLabel = new TEdit(&form);
    byLabel->SetBounds(120, 8, 100, 21);
    auto* below = new TEdit(&form); // no label on its row
    below->SetBounds(120, 60, 100, 21);
    below->SetHint("Quick Search");
    auto* group = new TGroupBox(&form);
    group->SetCaption("Database Path ");
    group->SetBounds(0, 100, 300, 73);
    auto* inGroup = new TEdit(group);
    inGroup->SetBounds(16, 32, 200, 21);
    auto* named = new TEdit(group);
    named->SetBounds(16, 10, 200, 21);
    named->setAccessibleName(QStringLiteral("Given"));
    form.Show();
    EXPECT_EQ(byLabel->accessibleName().toStdString(), "Vintage");
    EXPECT_EQ(below->accessibleName().toStdString(), "Quick Search");
    EXPECT_EQ(inGroup->accessibleName().toStdString(), "Database Path");
    EXPECT_EQ(named->accessibleName().toStdString(), "Given");
}

// The other controls without a caption of their own follow the same rule as the edit.
TEST(AccessibleNames, EveryUncaptionedControlFollowsTheEditsRule) {
    using TMake = std::function<QWidget*(QWidget*)>;
    const std::vector<std::pair<const char*, TMake>> controls = {
        {"combo box", [](QWidget* p) { return new TComboBox(p); }},
        {"date picker", [](QWidget* p) { return new TDateTimePicker(p); }},
        {"memo", [](QWidget* p) { return new TMemo(p); }},
        {"data memo", [](QWidget* p) { return new TDBMemo(p); }},
        {"grid", [](QWidget* p) { return new TDBGrid(p); }},
    };
    for (const auto& [kind, make] : controls) {
        TForm form("NamesForm");
        form.SetClientSize(400, 300);
        auto* label = new TLabel(&form);
        label->SetCaption("&Notes");
        label->SetBounds(10, 12, 50, 13);
        QWidget* byLabel = make(&form);
        byLabel->setGeometry(70, 8, 200, 60);
        auto* group = new TGroupBox(&form);
        group->SetCaption("Supplier");
        group->SetBounds(0, 100, 300, 150);
        QWidget* inGroup = make(group);
        inGroup->setGeometry(16, 32, 200, 60);
        form.Show();
        EXPECT_EQ(byLabel->accessibleName().toStdString(), "Notes") << kind;
        EXPECT_EQ(inGroup->accessibleName().toStdString(), "Supplier") << kind;
    }
}

TEST(ToolButtons, TabReachesThemAndSpaceRunsTheirAction) {
    TForm form("ToolForm");
    auto* list = new TActionList(&form);
    auto* add = new TAction(list);
    int runs = 0;
    add->OnExecute = [&](TObject*) { ++runs; };
    auto* edit = new TEdit(&form);
    edit->SetBounds(0, 0, 80, 21);
    auto* button = new TSpeedButton(&form);
    button->SetBounds(90, 0, 33, 33);
    button->SetAction(add);
    form.Show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(runs, 1);
}

// ---- The date picker's keys, as the Windows picker has them ----

struct PickerKeysCase {
    const char* Name;
    QDate Start;
    std::vector<std::string> Keys; ///< "Tab", "Backtab", "Left", "Right", "Up", "Down", or text typed
    QDate Expected;
    const char* Focus;      ///< "before", "picker" or "after"
    int Section = -1;       ///< the picker's part at the end (0 day, 1 month, 2 year); -1: not checked
    const char* After = ""; ///< the text of the edit after the picker
};

void PrintTo(const PickerKeysCase& c, std::ostream* os) {
    *os << c.Name;
}

class PickerKeys : public ::testing::TestWithParam<PickerKeysCase> {};

TEST_P(PickerKeys, TabLeavesArrowsAndTypingChangeTheParts) {
    const PickerKeysCase& c = GetParam();
    TForm form("PickerForm");
    auto* before = new TEdit(&form);
    before->SetBounds(0, 0, 80, 21);
    auto* picker = new TDateTimePicker(&form);
    picker->SetBounds(90, 0, 105, 21);
    picker->setDisplayFormat("dd/MM/yyyy"); // the parts in a known order, whatever the locale
    auto* after = new TEdit(&form);
    after->SetBounds(200, 0, 80, 21);
    picker->setDate(c.Start);
    form.Show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), picker);
    ASSERT_EQ(picker->currentSectionIndex(), 0) << "the picker starts on the day";

    const std::pair<const char*, Qt::Key> named[] = {{"Tab", Qt::Key_Tab},   {"Backtab", Qt::Key_Backtab},
                                                     {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right},
                                                     {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down}};
    for (const std::string& key : c.Keys) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        const auto it =
            std::find_if(std::begin(named), std::end(named), [&](const auto& n) { return key == n.first; });
        if (it != std::end(named))
            QTest::keyClick(target, it->second,
                            it->second == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        else
            QTest::keyClicks(target, QString::fromStdString(key));
    }
    QWidget* const focus = QApplication::focusWidget();
    EXPECT_EQ(focus == before   ? "before"
              : focus == picker ? "picker"
              : focus == after  ? "after"
                                : "elsewhere",
              std::string(c.Focus));
    EXPECT_EQ(picker->date(), c.Expected);
    if (c.Section >= 0) {
        EXPECT_EQ(picker->currentSectionIndex(), c.Section);
    }
    EXPECT_EQ(after->Text(), c.After);
}

const QDate kDay(2008, 11, 16);

INSTANTIATE_TEST_SUITE_P(
    Cases, PickerKeys,
    ::testing::Values(
        PickerKeysCase{"TabLeaves", kDay, {"Tab"}, kDay, "after"},
        PickerKeysCase{"ShiftTabLeavesBackwards", kDay, {"Right", "Backtab"}, kDay, "before"},
        PickerKeysCase{
            "PriceTypedAfterTabLandsInThePrice", kDay, {"Tab", "42.50"}, kDay, "after", -1, "42.50"},
        PickerKeysCase{
            "RightAndLeftGoThroughTheParts", kDay, {"Right", "Right", "Right", "Left"}, kDay, "picker", 1},
        PickerKeysCase{"LeftStaysOnTheFirstPart", kDay, {"Left"}, kDay, "picker", 0},
        PickerKeysCase{"UpAndDownChangeThePart",
                       kDay,
                       {"Up", "Right", "Down", "Right", "Up"},
                       QDate(2009, 10, 17),
                       "picker",
                       2},
        PickerKeysCase{"TypingChangesTheParts", kDay, {"03", "12", "2024"}, QDate(2024, 12, 3), "picker"},
        PickerKeysCase{"TypedYearAfter2100IsRefused", kDay, {"Right", "Right", "4250", "Tab"}, kDay, "after"},
        PickerKeysCase{
            "TypedYearBefore1900IsRefused", kDay, {"Right", "Right", "1850", "Tab"}, kDay, "after"},
        PickerKeysCase{
            "TypedYearsAtTheEdgesAreTaken", kDay, {"Right", "Right", "2100"}, QDate(2100, 11, 16), "picker"},
        PickerKeysCase{
            "UpStopsAt2100", QDate(2100, 3, 1), {"Right", "Right", "Up"}, QDate(2100, 3, 1), "picker", 2},
        PickerKeysCase{
            "DownStopsAt1900", QDate(1900, 3, 1), {"Right", "Right", "Down"}, QDate(1900, 3, 1), "picker", 2},
        // An empty date reads as 30 December 1899; passing over the picker keeps it.
        PickerKeysCase{
            "ProgramsYearOutsideStays", QDate(1899, 12, 30), {"Tab"}, QDate(1899, 12, 30), "after"},
        PickerKeysCase{"ProgramsYearOutsideTakesANewDay",
                       QDate(1899, 12, 30),
                       {"29", "Tab"},
                       QDate(1899, 12, 29),
                       "after"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
