// One journal, one window: a start on a journal that another window of the program has open says
// so in plain words and brings that window forward; the window with a journal open answers for it.

#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/DocumentWindow.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "ui/MainUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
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
}

TEST_F(OneWindowTest, TheWindowWithAJournalOpenAnswersForItAndOnlyForIt) {
    WineDbFile db(kCellar);
    Start(db.Path());
    ASSERT_TRUE(m_boxes.Boxes().empty());
    const auto ask = [](const std::string& path) {
        auto answer =
            std::async(std::launch::async, [path] { return TDocumentWindow::AskHolderToRaise(path); });
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return answer.get();
    };
    EXPECT_TRUE(ask(db.Path()));
    EXPECT_FALSE(ask((db.Dir() / "other.fdb").string()));
}
