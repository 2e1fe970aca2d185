// One journal, one window: a start on a journal that another window of the program has open says
// so in plain words, brings that window forward and goes; the window with a journal open answers
// for it.

#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/DocumentWindow.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/StatusBar.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace {

const std::vector<SeedWine> kCellar = {{.Wine = "Barolo", .Colour = "Red"}};

// The other window, in a thread of its own as it would be in a process of its own: it answers
// while this thread waits for the answer.
class OtherWindow : public QThread {
public:
    explicit OtherWindow(std::string path) : m_path(std::move(path)) {}
    ~OtherWindow() override {
        quit();
        wait();
    }
    void Begin() {
        start();
        m_claimed.get_future().wait();
    }
    std::atomic<int> Raised{0};

protected:
    void run() override {
        TDocumentWindow window;
        window.Claim(m_path, [this] { ++Raised; });
        m_claimed.set_value();
        exec();
    }

private:
    std::string m_path;
    std::promise<void> m_claimed;
};

class OneWindowTest : public ProgramTest {
protected:
    TMessageBoxRecorder m_boxes;
};

// Asks from another thread, as another process would, while this thread's window answers.
bool AskFromOutside(const std::function<bool()>& question) {
    auto answer = std::async(std::launch::async, question);
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return answer.get();
}

} // namespace

TEST_F(OneWindowTest, ASecondStartOnAnOpenJournalSaysWhereItIsAndRaisesThatWindow) {
    WineDbFile db(kCellar);
    // The engine refuses this start as it refuses a second process; the other window holds the name.
    const std::string path = (db.Dir() / "held.fdb").string();
    OtherWindow other(path);
    other.Begin();
    Start(path);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "The journal " + path + " is open in another Korvane Journal window.");
    EXPECT_EQ(other.Raised.load(), 1);
    // This window goes, with no engine text left in it, and so does the run.
    EXPECT_FALSE(MainFrm->isVisible());
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "");
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(OneWindowTest, AHandOverAsksWhetherTheHolderLivesBeforeItTellsAndRaises) {
    WineDbFile db(kCellar);
    const std::string held = (db.Dir() / "held.fdb").string();
    OtherWindow other(held);
    other.Begin();
    EXPECT_TRUE(TDocumentWindow::HolderAnswers(held));
    EXPECT_EQ(other.Raised.load(), 0) << "asking whether it lives raised it";

    int raisedWhenTold = -1;
    EXPECT_TRUE(TDocumentWindow::HandOver(held, [&] { raisedWhenTold = other.Raised.load(); }));
    EXPECT_EQ(raisedWhenTold, 0) << "raised before the user was told";
    EXPECT_EQ(other.Raised.load(), 1);

    // Nobody holds this one: nothing is told.
    bool told = false;
    EXPECT_FALSE(TDocumentWindow::HandOver((db.Dir() / "free.fdb").string(), [&] { told = true; }));
    EXPECT_FALSE(told);
}

// Asked by another start, the window comes forward from wherever it is; a dialog open over it
// stays in front of it and keeps the keyboard.
TEST_F(OneWindowTest, AskedToRaiseTheWindowComesForwardWithItsDialogInFront) {
    WineDbFile db(kCellar);
    Start(db.Path());
    const auto raise = [&db] { return TDocumentWindow::AskHolderToRaise(db.Path()); };

    QWidget elsewhere;
    MainFrm->SetWindowState(TWindowState::wsMinimized);
    elsewhere.show();
    elsewhere.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(AskFromOutside(raise));
    QCoreApplication::processEvents();
    EXPECT_NE(MainFrm->WindowState(), TWindowState::wsMinimized);
    EXPECT_EQ(QApplication::activeWindow(), MainFrm);

    TForm dialog("Dialog");
    QWidget* activeAfterRaise = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        elsewhere.activateWindow();
        QCoreApplication::processEvents();
        AskFromOutside(raise);
        QCoreApplication::processEvents();
        activeAfterRaise = QApplication::activeWindow();
        dialog.Close();
    });
    dialog.ShowModal();
    EXPECT_EQ(activeAfterRaise, &dialog);
}

TEST_F(OneWindowTest, TheWindowWithAJournalOpenAnswersForItAndOnlyForIt) {
    WineDbFile db(kCellar);
    Start(db.Path());
    ASSERT_TRUE(m_boxes.Boxes().empty());
    const auto ask = [](const std::string& path) {
        return AskFromOutside([path] { return TDocumentWindow::AskHolderToRaise(path); });
    };
    EXPECT_TRUE(ask(db.Path()));
    EXPECT_FALSE(ask((db.Dir() / "other.fdb").string()));
}
