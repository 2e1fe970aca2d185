// The program's windows on an 800 x 600 screen (CTest gives this test such a screen): the main
// window is shrunk onto it, and the editor, which is taller than the room left below the main
// window, opens over the main window and wholly on the screen.

#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class SmallScreenTest : public ProgramTest {};

QRect Frame(const TForm& form) {
    return QRect(form.Left(), form.Top(), form.Width(), form.Height());
}

TEST_F(SmallScreenTest, TheScreenIsSmall) {
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(800, 600))
        << "run with the small screen, as CTest does";
}

TEST_F(SmallScreenTest, TheEditorOpensOverTheMainWindowWhollyOnTheScreen) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    TMainFrm* main = nullptr;
    m_app->CreateForm(main);
    // Stored low on the screen, as a larger screen left it.
    main->SetBounds(work.x() + 150, work.y() + 300, 600, 600);
    main->Show();
    QApplication::processEvents();
    const QRect mainFrame = Frame(*main);
    EXPECT_TRUE(work.contains(mainFrame)) << "the main window reaches off the screen";

    TfrmWine editor;
    QRect shown;
    const ModalRun run = RunModal(editor, [&](TForm& form) {
        shown = Frame(form);
        form.Close();
    });
    EXPECT_TRUE(run.driven);
    EXPECT_TRUE(work.contains(shown)) << "the editor reaches off the screen";
    EXPECT_LE(shown.height(), work.height());
    // Centred across the main window, and as near its middle as the screen lets it be.
    EXPECT_NEAR(shown.center().x(), mainFrame.center().x(), 1);
    EXPECT_EQ(shown.top(), std::clamp(mainFrame.center().y() - shown.height() / 2, work.top(),
                                      work.bottom() + 1 - shown.height()));
    main->Hide();
}

} // namespace
