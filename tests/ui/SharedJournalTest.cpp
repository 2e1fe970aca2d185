// The windows of a shared journal without a server: when the news of others' saves is taken in,
// the status bar's words for it, the conflict dialog, and Refresh in the Options menu.

#include "ui/SharedJournal.h"

#include "CommandsFixture.h"
#include "ModalDriver.h"
#include "platform/core/DateTime.h"
#include "platform/forms/Edit.h"
#include "platform/forms/MainMenu.h"
#include "platform/forms/MenuItem.h"
#include "store/WineFields.h"
#include "store/WineSharing.h"
#include "ui/ConflictDlg.h"
#include "ui/TastingDlg.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

void ProcessEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A receiver whose take counts its calls.
struct Counted {
    int takes = 0;
    bool waitingOnce = false; ///< the first take says rows wait
    std::unique_ptr<TJournalReceiver> receiver = std::make_unique<TJournalReceiver>(nullptr, [this] {
        ++takes;
        return std::exchange(waitingOnce, false);
    });
};

// ---- the receiver ----

TEST(JournalReceiverTest, ABurstFromTheListenersThreadIsTakenOnceAndAGoneReceiverIsHarmless) {
    Counted counted;
    const std::function<void()> notify = counted.receiver->Notifier();
    std::thread listener([notify] {
        for (int i = 0; i < 100; ++i)
            notify();
    });
    listener.join();
    EXPECT_EQ(counted.takes, 0) << "taken on the window's thread, not the listener's";
    ProcessEvents();
    EXPECT_EQ(counted.takes, 1);

    notify();
    ProcessEvents();
    EXPECT_EQ(counted.takes, 2) << "a later save is news again";

    notify(); // queued, then the receiver goes before it runs
    counted.receiver.reset();
    ProcessEvents();
    std::thread late([notify] { notify(); });
    late.join();
    ProcessEvents();
    EXPECT_EQ(counted.takes, 2);
}

TEST(JournalReceiverTest, RowsBeingEditedAreAskedForAgain) {
    const int before = TJournalReceiver::WaitingRetryMs;
    TJournalReceiver::WaitingRetryMs = 0;
    Counted counted;
    counted.waitingOnce = true;
    counted.receiver->Notifier()();
    ProcessEvents();
    TJournalReceiver::WaitingRetryMs = before;
    EXPECT_EQ(counted.takes, 2);
}

enum class Holder { ModalDialog, NestedModalDialogs, CommandHold, Busy };
struct HeldCase {
    const char* name;
    Holder holder;
};
class HeldReceiverTest : public ::testing::TestWithParam<HeldCase> {};

// What came while the window was not free is taken in once, after it is free again.
TEST_P(HeldReceiverTest, TakesInOnlyOnceFree) {
    const Holder holder = GetParam().holder;
    Counted counted;
    const std::function<void()> notify = counted.receiver->Notifier();
    int takesWhileHeld = -1;
    bool busy = false;
    counted.receiver->Busy = [&busy] { return busy; };

    const auto whileHeld = [&] {
        notify();
        ProcessEvents();
        notify();
        ProcessEvents();
        takesWhileHeld = counted.takes;
    };
    if (holder == Holder::CommandHold) {
        {
            const TJournalReceiver::THold hold(counted.receiver.get());
            whileHeld();
        }
    } else if (holder == Holder::Busy) {
        busy = true;
        whileHeld();
        busy = false;
        counted.receiver->TakeWhenFree();
    } else {
        // Watchdog only: a dialog nobody closes is rejected instead of hanging the run.
        ModalDriver watchdog([](TForm&) {});
        QDialog outer;
        QDialog inner;
        int takesBetween = -1;
        QTimer::singleShot(0, &outer, [&] {
            whileHeld();
            if (holder == Holder::NestedModalDialogs) {
                // The editor's message box: the editor is still open behind it.
                QTimer::singleShot(0, &inner, [&] { inner.accept(); });
                inner.exec();
                ProcessEvents();
                takesBetween = counted.takes;
            }
            outer.accept();
        });
        outer.exec();
        if (holder == Holder::NestedModalDialogs) {
            EXPECT_EQ(takesBetween, 0) << "the outer dialog is still open";
        }
    }
    EXPECT_EQ(takesWhileHeld, 0);
    ProcessEvents();
    EXPECT_EQ(counted.takes, 1);
    EXPECT_FALSE(counted.receiver->Pending());
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldReceiverTest,
                         ::testing::Values(HeldCase{"ModalDialog", Holder::ModalDialog},
                                           HeldCase{"NestedModalDialogs", Holder::NestedModalDialogs},
                                           HeldCase{"CommandHold", Holder::CommandHold},
                                           HeldCase{"Busy", Holder::Busy}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the words ----

// Plain numbers: the cases are made before the date functions' own constants are.
constexpr TDateTime kToday = 46390; // 3 January 2027
constexpr TDateTime k1402 = kToday + (14 * 60 + 2) / 1440.0;

struct ChangesTextCase {
    const char* name;
    TRemoteChanges changes;
    std::string text;
};
class RemoteChangesTextTest : public ::testing::TestWithParam<ChangesTextCase> {};

TEST_P(RemoteChangesTextTest, SaysWhatCameInWhoAndWhen) {
    EXPECT_EQ(RemoteChangesText(GetParam().changes, kToday), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteChangesTextTest,
    ::testing::Values(
        ChangesTextCase{"OneChanged",
                        {.Changed = 1, .LastWho = "ANNA", .LastWhen = k1402, .LastWine = "Rioja Reserva"},
                        "Changed on another computer by ANNA at 14:02: Rioja Reserva"},
        ChangesTextCase{"OneAdded",
                        {.Added = 1, .LastWho = "ANNA", .LastWhen = k1402, .LastWine = "Cava"},
                        "Added on another computer by ANNA at 14:02: Cava"},
        ChangesTextCase{
            "LateInTheMinuteReadsAsTheClockDoes",
            {.Changed = 1, .LastWho = "ANNA", .LastWhen = k1402 + 59.0 / 86400, .LastWine = "Tavel"},
            "Changed on another computer by ANNA at 14:02: Tavel"},
        ChangesTextCase{
            "OneDeletedYesterdayJustBeforeMidnight",
            {.Deleted = 1, .LastWho = "BEN", .LastWhen = kToday - 0.1 / 86400, .LastWine = "Tavel"},
            "Deleted on another computer by BEN at 2 Jan 2027, 23:59: Tavel"},
        ChangesTextCase{
            "Several",
            {.Added = 1, .Changed = 2, .LastWho = "ANNA", .LastWhen = k1402, .LastWine = "Barolo"},
            "3 wines changed on another computer, the last by ANNA at 14:02: Barolo"},
        ChangesTextCase{
            "OnlyWaiting", {.Waiting = 2, .LastWho = "ANNA", .LastWhen = k1402, .LastWine = ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TFieldConflict Conflict(const char* caption, std::string yours, std::string theirs, const char* by = "ANNA",
                        TDateTime at = k1402) {
    TFieldConflict conflict;
    conflict.Caption = caption;
    conflict.Yours = std::move(yours);
    conflict.Theirs = std::move(theirs);
    conflict.ChangedBy = by;
    conflict.ChangedAt = at;
    return conflict;
}

struct LineCase {
    const char* name;
    TFieldConflict conflict;
    std::string line;
};
class ConflictLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConflictLineTest, ShowsBothValuesOnOneLine) {
    EXPECT_EQ(ConflictLineText(GetParam().conflict, kToday), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConflictLineTest,
    ::testing::Values(
        LineCase{"Plain", Conflict("Supplier", "Majestic", "Oddbins"),
                 "Supplier: yours 'Majestic', on the server 'Oddbins' (changed by ANNA at 14:02)"},
        LineCase{"NotesOfSeveralLinesAndLong",
                 Conflict("Notes", "Dark fruit.\nLong finish.", std::string(60, 'x')),
                 "Notes: yours 'Dark fruit. Long finish.', on the server '" + std::string(39, 'x') +
                     "\u2026' (changed by ANNA at 14:02)"},
        LineCase{"EmptiedAndNobodyKnown", Conflict("Region", "", "Rioja", "", 0),
                 "Region: yours '', on the server 'Rioja'"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the conflict dialog ----

// Drives the next TConflictDlg run modally; `drive` must end it.
class ConflictDriver {
public:
    explicit ConflictDriver(std::function<void(TConflictDlg&)> drive) : m_drive(std::move(drive)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<TConflictDlg*>(QApplication::activeModalWidget())) {
                m_poll.stop();
                m_driven = true;
                m_drive(*dialog);
            }
        });
        m_poll.start(5);
    }
    bool Driven() const { return m_driven; }

private:
    std::function<void(TConflictDlg&)> m_drive;
    QTimer m_poll;
    bool m_driven = false;
    ModalDriver m_watchdog{[](TForm&) {}};
};

TEST(ConflictDlgTest, OneLinePerConflictMinePreselectedAndTheChoicesComeBackAtOk) {
    std::vector<TFieldConflict> conflicts = {Conflict("Supplier", "Majestic", "Oddbins"),
                                             Conflict("Region", "Rioja Alta", "Rioja", "BEN")};
    std::vector<std::string> lines;
    std::vector<bool> preselectedMine;
    bool fits = true;
    ConflictDriver driver([&](TConflictDlg& dialog) {
        for (QLabel* line : dialog.LineLabels) {
            lines.push_back(line->text().toStdString());
            fits = fits && line->width() >= line->sizeHint().width();
        }
        for (QRadioButton* mine : dialog.KeepMineButtons)
            preselectedMine.push_back(mine->isChecked());
        fits = fits && dialog.frameGeometry().width() <= dialog.screen()->availableGeometry().width();
        QTest::mouseClick(dialog.TakeServersButtons[1], Qt::LeftButton);
        dialog.Buttons->button(QDialogButtonBox::Ok)->click();
    });
    const bool chosen = AskAboutConflicts(nullptr, conflicts);

    ASSERT_TRUE(driver.Driven());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         ConflictLineText(Conflict("Supplier", "Majestic", "Oddbins"), Date()),
                         ConflictLineText(Conflict("Region", "Rioja Alta", "Rioja", "BEN"), Date())}));
    EXPECT_EQ(preselectedMine, (std::vector<bool>{true, true}));
    EXPECT_TRUE(fits) << "each line shows whole";
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_TRUE(conflicts[0].KeepYours);
    EXPECT_FALSE(conflicts[1].KeepYours);
    EXPECT_EQ(conflicts[1].Theirs, "Rioja") << "the conflicts themselves stay as they came";
}

TEST(ConflictDlgTest, CancelSavesNothingAndLeavesTheConflictsAsTheyCame) {
    std::vector<TFieldConflict> conflicts = {Conflict("Supplier", "Majestic", "Oddbins")};
    ConflictDriver driver([](TConflictDlg& dialog) {
        QTest::mouseClick(dialog.TakeServersButtons[0], Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskAboutConflicts(nullptr, conflicts));
    ASSERT_TRUE(driver.Driven());
    EXPECT_TRUE(conflicts[0].KeepYours);
}

// Who wrote a tasting is the journal's user: the dialog offers it to nobody to type.
TEST(TastingDlgTest, HasNoControlForWhoEnteredTheTasting) {
    TTastingDlg dialog(nullptr, TTasting{});
    EXPECT_EQ(dialog.Control("Entered_By"), nullptr);
    EXPECT_NE(dialog.Control("Taster"), nullptr);
}

// ---- the Options menu ----

TEST_F(CommandsTest, OptionsEndsWithTheDesignedItemsThenRefreshOnF5) {
    WineDbFile db(kCellar);
    Start(db);
    std::vector<std::string> captions;
    for (int i = 0; i < MainFrm->Filter1->Count(); ++i)
        captions.push_back(MainFrm->Filter1->Items(i)->Caption());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Filter By Type", "Notes", "Filter...", "Clear Filter", "Statistics",
                                        "Drink Now", "Past Their Window", "Refresh"}));
    QAction* refresh = MainFrm->Refresh1->QtAction();
    EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(MainFrm->actions().contains(refresh)) << "F5 works with the menu closed";
    EXPECT_TRUE(MainFrm->JournalChangesLabel->isHidden()) << "an embedded journal hears no news";
}

} // namespace

namespace {

// The window asks the data module's conflicts with its dialog, the own fields by the user's names.
TEST_F(CommandsTest, TheWindowsConflictHandlerNamesOwnFieldsAsTheUserDoes) {
    WineDbFile db(kCellar);
    Start(db);
    MainFrm->findChild<TEdit*>(QStringLiteral("Custom1LabelEdit"))->SetText("Cellar Book");
    ASSERT_TRUE(WineDataModule->OnConflict);
    TFieldConflict custom = Conflict("Custom 1", "p. 12", "p. 14");
    custom.Field = FindWineField("Custom1");
    std::vector<TFieldConflict> conflicts = {custom, Conflict("Supplier", "Majestic", "Oddbins")};
    conflicts[1].Field = FindWineField("Supplier");
    std::vector<std::string> lines;
    ConflictDriver driver([&](TConflictDlg& dialog) {
        for (QLabel* line : dialog.LineLabels)
            lines.push_back(line->text().toStdString());
        dialog.TakeServersButtons[0]->click();
        dialog.Buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(WineDataModule->OnConflict(conflicts));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Cellar Book: yours 'p. 12', on the server 'p. 14'", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Supplier: yours 'Majestic'", 0), 0u) << lines[1];
    EXPECT_FALSE(conflicts[0].KeepYours);
    EXPECT_TRUE(conflicts[1].KeepYours);
}

} // namespace
