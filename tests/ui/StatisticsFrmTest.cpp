// The statistics window on screens of its own (CTest gives it a 1280 x 1024 desktop and an
// 800 x 600 screen beside it): where it opens, how it fits, and that Esc closes it.

#include "ui/StatisticsFrm.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

TEST(StatisticsFrmTest, OpensCentredOnItsOwnerWhollyOnTheOwnersScreen) {
    struct Case {
        const char* name;
        const char* screen;
        QRect owner;
        bool scrolls;
    };
    const Case cases[] = {
        {"owner in the middle", "desktop", QRect(240, 200, 800, 600), false},
        // The owner's centre near the corner: the window would reach past the screen's edges.
        {"owner at the bottom right", "desktop", QRect(1000, 800, 260, 200), false},
        {"owner on the small screen", "small", QRect(1400, 100, 500, 400), true},
        {"owner filling the small screen", "small", QRect(1280, 0, 800, 600), true},
    };
    for (const Case& c : cases) {
        QScreen* screen = ScreenNamed(c.screen);
        ASSERT_NE(screen, nullptr) << "CTest runs this with two screens";
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.show();
        TStatisticsFrm stats(nullptr, &owner);
        stats.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stats)) << c.name;
        const QRect area = screen->availableGeometry();
        const QRect frame = stats.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << c.name;
        EXPECT_LE(stats.width(), TStatisticsFrm::kFullSize.width()) << c.name;
        EXPECT_LE(stats.height(), TStatisticsFrm::kFullSize.height()) << c.name;
        if (!c.scrolls) {
            EXPECT_EQ(stats.size(), TStatisticsFrm::kFullSize) << c.name;
            // Centred where the screen leaves room, else as near as it does.
            const QPoint off = frame.center() - c.owner.center();
            if (area.adjusted(frame.width() / 2, frame.height() / 2, -frame.width() / 2, -frame.height() / 2)
                    .contains(c.owner.center())) {
                EXPECT_LE(off.manhattanLength(), 2) << c.name;
            }
        }
        // The charts scroll exactly when the window is smaller than its full size; Close is
        // inside the window and the screen, not scrolled away.
        EXPECT_EQ(stats.ChartScroll->verticalScrollBar()->isVisible(), c.scrolls) << c.name;
        const QRect close(stats.CloseBtn->mapToGlobal(QPoint(0, 0)), stats.CloseBtn->size());
        EXPECT_TRUE(stats.CloseBtn->isVisible()) << c.name;
        EXPECT_TRUE(QRect(stats.mapToGlobal(QPoint(0, 0)), stats.size()).contains(close)) << c.name;
        EXPECT_TRUE(area.contains(close)) << c.name;
    }
}

TEST(StatisticsFrmTest, EscClosesTheWindow) {
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TStatisticsFrm stats(nullptr, &owner);
    stats.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stats));
    stats.activateWindow();
    stats.CloseBtn->setFocus();
    QTest::keyClick(stats.CloseBtn, Qt::Key_Escape);
    EXPECT_FALSE(stats.isVisible());
}

} // namespace
