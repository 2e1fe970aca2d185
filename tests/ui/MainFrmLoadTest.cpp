// The main window over a journal that takes a while to read: it is on screen before the wines are
// in, shows how far the reading is, keeps the user's input from the half-filled cache, fills the
// grid once at the end, and a close (its button or SIGTERM) during the reading ends the run as any
// close does.

#include "ProgramFixture.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/StatusBar.h"
#include "platform/ini/IniFile.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QAbstractItemModel>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWines = 3000;
constexpr int kStep = 250; // so the reading lets the window live kWines / kStep times

// Names go in descending, so the first wine by name is the last one stored.
std::unique_ptr<WineDbFile> MakeCellar() {
    auto db = std::make_unique<WineDbFile>(std::vector<SeedWine>{});
    db->Execute("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kWines) +
                ") DO BEGIN INSERT INTO WINES (ID, WINE, COLOUR, NOTES) VALUES ('W' || :i, 'Wine ' || LPAD(" +
                std::to_string(kWines) + " - :i, 5, '0'), 'Red', 'Notes ' || :i); i = i + 1; END END");
    return db;
}

/// What the window looked like at one moment the reading let it live.
struct Moment {
    std::string Status;
    int GridRows = 0;
};

class MainFrmLoadTest : public ProgramTest {
protected:
    static void SetUpTestSuite() { s_db = MakeCellar(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override {
        ProgramTest::SetUp();
        // Every step of the reading lets the window live and shows the progress: no clock decides.
        TMainFrm::LoadTickMs = 0;
        TMainFrm::LoadMomentMs = 0;
        WriteSetting("DatabasePathEdit", "Text", s_db->Path());
    }
    void TearDown() override {
        TMainFrm::LoadTickMs = 50;
        TMainFrm::LoadMomentMs = 200;
        ProgramTest::TearDown();
    }

    // The four start-up objects, the reading slowed to many steps, and `atMoment` run at each
    // moment the reading lets the window live (numbered from 1).
    void CreateObjects(std::function<void(int moment)> atMoment) {
        Application->CreateForm(MainFrm);
        Application->CreateForm(WineDataModule);
        Application->CreateForm(frmWine);
        Application->CreateForm(frmKVAbout);
        WineDataModule->WinesCDS.LoadProgressStep = kStep;
        m_sampler.setInterval(0);
        QObject::connect(&m_sampler, &QTimer::timeout, [this, atMoment = std::move(atMoment)] {
            if (MainFrm && MainFrm->Loading())
                atMoment(++m_moments);
        });
        m_sampler.start();
    }
    static void ForgetObjects() {
        MainFrm = nullptr;
        WineDataModule = nullptr;
        frmWine = nullptr;
        frmKVAbout = nullptr;
    }

    static std::unique_ptr<WineDbFile> s_db;
    TMessageBoxRecorder m_boxes;
    QTimer m_sampler;
    int m_moments = 0;
};
std::unique_ptr<WineDbFile> MainFrmLoadTest::s_db;

/// Counts paints of the main window's widgets while the cache is not yet open.
class PaintsBeforeLoaded : public QObject {
public:
    PaintsBeforeLoaded() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintsBeforeLoaded() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && MainFrm &&
            static_cast<QWidget*>(watched)->window() == MainFrm && WineDataModule &&
            !WineDataModule->WinesCDS.Active())
            ++Count;
        return false;
    }
};

TEST_F(MainFrmLoadTest, PaintsFirstShowsProgressKeepsInputAwayAndFillsOnce) {
    PaintsBeforeLoaded paints;
    std::vector<Moment> moments;
    CreateObjects([&](int moment) {
        moments.push_back({MainFrm->StatusBar1->SimpleText(), MainFrm->WinesDBGrid->model()->rowCount()});
        // Typing reaches nothing while the wines come in.
        if (moment == 2)
            QTest::keyClicks(MainFrm->QuickSearchEdit, "Wine");
    });
    int resets = 0;
    QObject::connect(MainFrm->WinesDBGrid->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    MainFrm->Show();
    for (int i = 0; i < 200 && !WineDataModule->WinesCDS.Active() && m_boxes.Boxes().empty(); ++i)
        StartedProgram::ProcessEvents();

    ASSERT_TRUE(WineDataModule->WinesCDS.Active());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_GT(paints.Count, 0) << "the window was not painted before the wines were in";
    ASSERT_EQ(moments.size(), static_cast<size_t>(kWines / kStep));
    EXPECT_EQ(moments.front().Status, "Loading wines: 250 of 3000");
    EXPECT_EQ(moments.back().Status, "Loading wines: 3000 of 3000");
    for (const Moment& m : moments)
        EXPECT_EQ(m.GridRows, 0) << "the grid showed a half-filled cache";
    EXPECT_EQ(MainFrm->QuickSearchEdit->Text(), "");

    EXPECT_EQ(resets, 1);
    EXPECT_EQ(MainFrm->WinesDBGrid->model()->rowCount(), kWines);
    EXPECT_EQ(MainFrm->WinesDBGrid->currentIndex().row(), 0);
    EXPECT_EQ(Trim(WineDataModule->WinesCDSWINE->AsString()), "Wine 00001");
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "Notes 2999");
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "");

    // Input goes to the window again once the wines are in.
    QTest::keyClicks(MainFrm->QuickSearchEdit, "Wine");
    EXPECT_EQ(MainFrm->QuickSearchEdit->Text(), "Wine");

    Application->DestroyComponents();
    ForgetObjects();
}

struct CloseCase {
    const char* Name;
    std::function<void()> Close;
};

class MainFrmClosedWhileLoading : public MainFrmLoadTest, public ::testing::WithParamInterface<CloseCase> {};

// The run ends as after any close: the loop returns, the reading stops where it was, the settings
// are written at teardown, no box waits for a person, and the journal keeps every wine.
TEST_P(MainFrmClosedWhileLoading, EndsTheRunCleanlyWithTheSettingsSaved) {
    Application->ListenForTerminationSignals();
    CreateObjects([&](int moment) {
        if (moment == 2)
            GetParam().Close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { Application->Terminate(); });
    watchdog.start(20000);

    Application->Run();
    ForgetObjects();

    EXPECT_TRUE(watchdog.isActive()) << "the run did not end by itself";
    EXPECT_LE(m_moments, 4) << "the reading went on after the close";
    EXPECT_TRUE(m_boxes.Boxes().empty());
    TIniFile ini(SettingsFile());
    EXPECT_NE(ini.ReadInteger("MainFrm", "Width", -1), -1);
    EXPECT_EQ(ini.ReadString("DatabasePathEdit", "Text", ""), s_db->Path());
    EXPECT_NE(ini.ReadString("frmWine", "InitMax", "none"), "none");
    EXPECT_EQ(s_db->RowCount(), kWines);
}

INSTANTIATE_TEST_SUITE_P(Ways, MainFrmClosedWhileLoading,
                         ::testing::Values(CloseCase{"CloseButton", [] { MainFrm->Close(); }},
                                           CloseCase{"TermSignal", [] { std::raise(SIGTERM); }}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
