// The statistics window on screens of its own (CTest gives it a 1280 x 1024 desktop and an
// 800 x 600 screen beside it): where it opens, how it fits, and that Esc closes it.

#include "ui/StatisticsFrm.h"

#include "platform/db/FbAttachment.h"
#include "platform/db/FbStatement.h"
#include "store/UtilsCls.h"
#include "store/WineDM.h"
#include "tests/support/WineDbFile.h"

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

// Over the program's journal the window counts its history too, and shows and copies every chart.
TEST(StatisticsFrmTest, CountsTheJournalsHistoryOnPagesOfTheirOwn) {
    // The table as the program declares it, made here when this build's journals lack it.
    WineDbFile db(
        {SeedWine{.Wine = "Barolo", .Colour = "Red", .Price = "20"}},
        {"EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
         "'TASTINGS')) THEN EXECUTE STATEMENT 'CREATE TABLE TASTINGS (TASTING_ID CHAR(38) NOT NULL "
         "PRIMARY KEY, WINE_ID CHAR(38), TASTED DATE, ENTERED BIGINT)'; END"});
    TWineDataModule dm;
    ASSERT_TRUE(dm.Connect(db.Path()));
    WineDataModule = &dm;
    {
        FbAttachment& att = dm.WinesIBDatabase.Attachment();
        FbTransaction& tra = dm.WinesIBTransaction.Handle();
        FbStatement insert(att, tra,
                           "INSERT INTO TASTINGS (TASTING_ID, WINE_ID, TASTED, ENTERED) VALUES (?, ?, ?, "
                           "CAST(? AS VARCHAR(20)))");
        for (int entered : {1, 2}) {
            insert.SetText(0, TStringUtils::NewGUID());
            insert.SetText(1, SeedId(1));
            insert.SetDate(2, static_cast<int>(DateOf(Date())));
            insert.SetText(3, std::to_string(entered));
            insert.Execute(tra);
        }
    }
    {
        TStatisticsFrm stats(&dm.WinesDS);
        const TWineStatistics& s = stats.Statistics();
        ASSERT_EQ(stats.ChartTabs->count(), static_cast<int>(s.Charts.size()));
        QStringList tabs;
        for (int i = 0; i < stats.ChartTabs->count(); ++i)
            tabs << stats.ChartTabs->tabText(i);
        for (const char* title :
             {"Value by type", "Value by country", "Value by location", "Bottles drunk per month",
              "Bottles by end of drinking window", "Purchases per year", "Tastings per month"})
            EXPECT_TRUE(tabs.contains(title)) << title;
        // This month's two tastings, from the table, not the one date of the wine.
        const TStatisticsChart* tasted = s.Find("Tastings per month");
        ASSERT_NE(tasted, nullptr);
        EXPECT_EQ(tasted->Rows.back().Values.at(0), 2);
        const std::string csv = stats.FiguresCsv();
        for (const char* title :
             {"Value by location", "Bottles drunk per month", "Bottles by end of drinking window"})
            EXPECT_NE(csv.find(std::string("\r\n") + title + "\r\n"), std::string::npos) << title;

        // The history read for the window is kept only while the journal takes no change: a
        // tasting written next is counted at the next refresh.
        TTasting third;
        third.Tasted = Date();
        dm.SaveTasting(third);
        ASSERT_EQ(dm.LastError, "");
        stats.Refresh();
        ASSERT_NE(stats.Statistics().Find("Tastings per month"), nullptr);
        EXPECT_EQ(stats.Statistics().Find("Tastings per month")->Rows.back().Values.at(0), 3);
    }
    WineDataModule = nullptr;
}

} // namespace
