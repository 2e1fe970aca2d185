// Backups from the window and by themselves, run as the user runs them over a real journal that
// stays open and goes on changing; the stock gbak reads what they write.

#include "ui/BackupCommands.h"

#include "DbQuery.h"
#include "ProgramFixture.h"
#include "WineDbFile.h"
#include "platform/core/BackupFolder.h"
#include "platform/core/ProgramPlaces.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbServices.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/SpinEdit.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TabSheet.h"
#include "platform/ini/IniFile.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WinesSchema.h"
#include "tools/WineFiller.h"
#include "ui/AutoBackup.h"
#include "ui/MainUnit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

const std::vector<SeedWine> kCellar = {
    {.Wine = "Barolo", .Colour = "Red", .Notes = "Tar and roses."},
    {.Wine = "Tavel", .Colour = "Rose", .Notes = "Strawberry."},
};

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HaveGbak() {
    return !QStandardPaths::findExecutable("gbak").isEmpty();
}

// The wines' names in a journal that the stock gbak restored from `backup`.
std::vector<std::string> RestoredNames(const fs::path& backup, const fs::path& journal) {
    QProcess gbak;
    gbak.start("gbak", {"-c", "-user", "SYSDBA", QString::fromStdString(backup.string()),
                        QString::fromStdString(journal.string())});
    if (!gbak.waitForFinished(60000) || gbak.exitCode() != 0) {
        ADD_FAILURE() << "gbak -c: " << gbak.readAllStandardError().toStdString()
                      << gbak.readAllStandardOutput().toStdString();
        return {};
    }
    std::vector<std::string> names = QueryRows(journal.string(), "SELECT WINE FROM WINES");
    std::sort(names.begin(), names.end());
    return names;
}

void AddWine(const std::string& name, int n) {
    TWineCls wine;
    wine.ID = SeedId(n);
    wine.Wine = name;
    WineDataModule->AddWine(wine);
}

// Lets the window run until `done` (or a minute, a fault).
template <class F> bool RunUntil(F&& done) {
    for (int i = 0; i < 6000 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// A small file system of its own (root only), filled to the last byte on request.
class TFullDisk {
public:
    explicit TFullDisk(const fs::path& folder) : m_folder(folder) {
        fs::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~TFullDisk() {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    void Fill() {
        std::ofstream filler(m_folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    void Free() { fs::remove(m_folder / "filler"); }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

class BackupCommandsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_db = std::make_unique<WineDbFile>(kCellar);
    }
    void TearDown() override {
        TBackupCommands::FileDialogHook = {};
        TBackupCommands::ProgressHook = {};
        ProgramTest::TearDown();
    }
    fs::path File(const std::string& name) const { return m_db->Dir() / name; }
    // The file dialogs answer in turn.
    void Answer(std::vector<std::string> files) {
        TBackupCommands::FileDialogHook = [files, next = size_t(0)](TBackupCommands::TDialog,
                                                                    std::string& name) mutable {
            if (next == files.size())
                return false;
            name = files[next++];
            return true;
        };
    }
    std::string LastBox() const { return m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().Text; }
    fs::path BackupFolder() const { return MainFrm->AutoBackup->Folder(); }
    // A journal whose backup takes a while.
    std::string BigJournal() const {
        const fs::path big = File("Big.fdb");
        auto att = CreateWineJournal(FbClient::Load(TIBDatabase::ClientLibraryName()), big.string());
        FillWines(*att, 20000, 3);
        att->Detach();
        return big.string();
    }

    std::unique_ptr<WineDbFile> m_db;
    TMessageBoxRecorder m_boxes;
};

// The Settings page's group sits in room the page had free: inside the page, over no other control,
// its captions whole; the settings file keeps what it says.
TEST_F(BackupCommandsTest, SettingsGroupInFreeRoom) {
    WriteSetting("KeepBackupsSpinEdit", "Value", "12");
    WriteSetting("AutoBackupCheckBox", "Checked", "0");
    Start(m_db->Path());
    MainFrm->MainPageControl->SetActivePageIndex(1);
    StartedProgram::ProcessEvents();
    TAutoBackup* backups = MainFrm->AutoBackup;
    QWidget* page = MainFrm->SettingsTabSheet;
    const QRect group = backups->AutoBackupGroupBox->geometry();
    EXPECT_TRUE(page->rect().contains(group)) << page->width() << "x" << page->height();
    for (QObject* child : page->children())
        if (auto* w = qobject_cast<QWidget*>(child);
            w && w->isVisible() && w != backups->AutoBackupGroupBox) {
            EXPECT_FALSE(group.intersects(w->geometry())) << w->objectName().toStdString();
        }
    for (QWidget* w : std::initializer_list<QWidget*>{backups->AutoBackupCheckBox, backups->KeepBackupsLabel,
                                                      backups->KeepBackupsSpinEdit}) {
        EXPECT_TRUE(backups->AutoBackupGroupBox->rect().contains(w->geometry()))
            << w->objectName().toStdString();
        EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
    }
    EXPECT_EQ(backups->KeepBackupsSpinEdit->value(), 12);
    EXPECT_FALSE(backups->AutoBackupCheckBox->Checked());
    backups->AutoBackupCheckBox->SetChecked(true);
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("AutoBackupCheckBox", "Checked", ""), "1");
}

// The window's attachment and run's transaction stay open, and the user's changes go on while the
// backup runs: what was committed when it began is all in it, and the stock tool restores it.
TEST_F(BackupCommandsTest, BackUpWhileTheJournalIsOpenAndEdited) {
    if (!HaveGbak())
        GTEST_SKIP() << "gbak is not installed (firebird3.0-utils)";
    Start(m_db->Path());
    AddWine("Chablis", 10);
    // A notes edit the memo still holds is a change too.
    ASSERT_EQ(Trim(WineDataModule->WinesCDSWINE->AsString()), "Chablis");
    WineDataModule->WinesCDS.Edit();
    WineDataModule->WinesCDSNOTES->SetAsString("Decant an hour.");
    int during = 0;
    TBackupCommands::ProgressHook = [&during] {
        if (during < 3) {
            AddWine("Edited meanwhile " + std::to_string(during), 20 + during);
            ++during;
        }
    };
    std::ofstream(File("j.fbk"), std::ios::binary) << "last week's backup";
    Answer({File("j.fbk").string()});
    MainFrm->BackupCommands->BackUpJournal1->Click();
    EXPECT_EQ(LastBox(), "Backed up the journal to " + File("j.fbk").string() + ".");
    EXPECT_GT(during, 0) << "the window lived while the backup ran";
    EXPECT_EQ(Names(m_db->Dir()), (std::vector<std::string>{"Wines.fdb", "j.fbk"}));

    const std::vector<std::string> names = RestoredNames(File("j.fbk"), File("r.fdb"));
    for (const char* name : {"Barolo", "Tavel", "Chablis"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(QueryRows(File("r.fdb").string(), "SELECT NOTES FROM WINES WHERE WINE = 'Chablis'"),
              std::vector<std::string>{"Decant an hour."});
    // The window goes on as before.
    AddWine("Afterwards", 30);
    m_program->Exit();
    EXPECT_EQ(m_db->Query("SELECT WINE FROM WINES WHERE WINE = 'Afterwards'").size(), 1u);
}

// What the backup refuses, and what a cancel leaves: never a file of its own, never the old one changed.
TEST_F(BackupCommandsTest, RefusedOrCancelledBackupLeavesFilesAsTheyWere) {
    const std::string big = BigJournal();
    Start(big);
    std::ofstream(File("old.fbk"), std::ios::binary) << "last week's backup";
    Answer({big});
    MainFrm->BackupCommands->BackUpJournal1->Click();
    EXPECT_EQ(LastBox(), big + " is the journal itself; choose another file.");

    // Cancel at the first look.
    TBackupCommands::ProgressHook = [] {
        if (auto* dialog = MainFrm->findChild<QProgressDialog*>("BackupProgressDialog"))
            dialog->cancel();
    };
    Answer({File("old.fbk").string()});
    MainFrm->BackupCommands->BackUpJournal1->Click();
    if (LastBox().rfind("Backed up", 0) == 0) // a very fast machine may be done first
        GTEST_SKIP() << "the backup ended before its first look";
    EXPECT_EQ(LastBox(), "Backup cancelled: " + File("old.fbk").string() + " was not written.");
    EXPECT_TRUE(Bytes(File("old.fbk")) == "last week's backup");
    EXPECT_EQ(Names(m_db->Dir()), (std::vector<std::string>{"Big.fdb", "Wines.fdb", "old.fbk"}));
}

// Restore makes a new journal, never the open one, and offers it for the next start.
TEST_F(BackupCommandsTest, RestoreIntoANewJournalNeverTheOpenOne) {
    Start(m_db->Path());
    Answer({File("j.fbk").string()});
    MainFrm->BackupCommands->BackUpJournal1->Click();
    ASSERT_TRUE(fs::exists(File("j.fbk"))) << LastBox();
    const std::string journal = Bytes(m_db->Path());

    Answer({File("j.fbk").string(), m_db->Path()});
    MainFrm->BackupCommands->RestoreJournal1->Click();
    EXPECT_EQ(LastBox(), m_db->Path() +
                             " is the journal open in this window. Restore into a new file; it can "
                             "become the journal of the next start.");
    AddWine("Still open", 40);
    EXPECT_EQ(m_db->Query("SELECT WINE FROM WINES WHERE WINE = 'Still open'").size(), 1u);

    struct TCase {
        const char* Into;
        int Answer;
        bool NextStart;
    };
    for (const TCase c : {TCase{"kept.fdb", mrNo, false}, TCase{"new", mrYes, true}}) {
        SCOPED_TRACE(c.Into);
        m_boxes.QueueAnswer(c.Answer);
        Answer({File("j.fbk").string(), File(c.Into).string()});
        MainFrm->BackupCommands->RestoreJournal1->Click();
        const fs::path made =
            fs::path(File(c.Into)).has_extension() ? File(c.Into) : File(std::string(c.Into) + ".fdb");
        ASSERT_TRUE(fs::exists(made)) << LastBox();
        EXPECT_NE(LastBox().find("Restored " + File("j.fbk").string() + " into " + made.string() + "."),
                  std::string::npos)
            << LastBox();
        EXPECT_EQ(QueryRows(made.string(), "SELECT WINE FROM WINES").size(), 2u);
        const std::string next = TIniFile(SettingsFile()).ReadString("DatabasePathEdit", "Text", "");
        EXPECT_EQ(next == made.string(), c.NextStart) << next;
        EXPECT_EQ(MainFrm->DatabasePathEdit->Text() == made.string(), c.NextStart);
    }
}

// The daily backup: into the folder beside a portable copy's journal, the newest kept (7 unless
// the Settings page says otherwise), other files left alone; a backup restores with the stock tool.
TEST_F(BackupCommandsTest, DailyBackupKeepsTheNewestSeven) {
    Start(m_db->Path());
    const fs::path folder = BackupFolder();
    ASSERT_EQ(folder, m_db->Dir() / "Backups") << "the test program is a portable copy";
    EXPECT_EQ(MainFrm->AutoBackup->KeepBackupsSpinEdit->value(), 7);
    EXPECT_TRUE(MainFrm->AutoBackup->AutoBackupCheckBox->Checked());
    fs::create_directories(folder);
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> older;
    for (int day = 9; day >= 2; --day) {
        older.push_back(BackupFileName(m_db->Path(), now - day * 86400));
        std::ofstream(folder / older.back()) << day;
    }
    std::ofstream(folder / "mine.fbk") << "the user's own";

    ASSERT_TRUE(MainFrm->AutoBackup->BackUpNow());
    ASSERT_TRUE(RunUntil([] { return !MainFrm->AutoBackup->Running(); }));
    std::vector<std::string> kept;
    for (const std::string& path : BackupsOf(folder.string(), m_db->Path()))
        kept.push_back(fs::path(path).filename().string());
    ASSERT_EQ(kept.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end() - 1),
              std::vector<std::string>(older.begin() + 2, older.end()))
        << "the two oldest went";
    EXPECT_TRUE(fs::exists(folder / "mine.fbk"));
    if (HaveGbak()) {
        EXPECT_EQ(RestoredNames(folder / kept.back(), File("r.fdb")),
                  (std::vector<std::string>{"Barolo", "Tavel"}));
    }

    MainFrm->AutoBackup->KeepBackupsSpinEdit->setValue(3);
    EXPECT_EQ(TIniFile(SettingsFile()).ReadInteger("KeepBackupsSpinEdit", "Value", 0), 3);
    ASSERT_TRUE(MainFrm->AutoBackup->BackUpNow());
    ASSERT_TRUE(RunUntil([] { return !MainFrm->AutoBackup->Running(); }));
    EXPECT_EQ(BackupsOf(folder.string(), m_db->Path()).size(), 3u);
}

// Once a day: a backup starts by itself only when the newest is a day old (or there is none),
// and never when switched off.
TEST_F(BackupCommandsTest, BackupStartsByItselfWhenADayOld) {
    const int look = TAutoBackup::LookMs, idle = TAutoBackup::IdleMs;
    TAutoBackup::LookMs = 10;
    TAutoBackup::IdleMs = 0;
    struct TCase {
        const char* Name;
        int NewestAgeHours; // < 0: none
        bool On;
        bool Starts;
    };
    const TCase cases[] = {
        {"none yet", -1, true, true},
        {"two days old", 48, true, true},
        {"an hour old", 1, true, false},
        {"switched off", -1, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = m_db->Dir() / "Backups";
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.NewestAgeHours >= 0)
            std::ofstream(folder / BackupFileName(m_db->Path(), std::time(nullptr) - c.NewestAgeHours * 3600))
                << 1;
        WriteSetting("AutoBackupCheckBox", "Checked", c.On ? "1" : "0");
        Start(m_db->Path());
        const size_t before = BackupsOf(folder.string(), m_db->Path()).size();
        const auto made = [&] {
            return BackupsOf(folder.string(), m_db->Path()).size() > before &&
                   !MainFrm->AutoBackup->Running();
        };
        if (c.Starts) {
            EXPECT_TRUE(RunUntil(made));
        } else {
            QTest::qWait(1000); // it had its looks: a hundred of them
        }
        EXPECT_EQ(made(), c.Starts);
        m_program->Exit();
        m_program.reset();
        NewApplication();
    }
    TAutoBackup::LookMs = look;
    TAutoBackup::IdleMs = idle;
}

// A full disk: the failure is said once in the status bar, the older backups stay as they were and
// nothing is left beside them; with room again the next one goes through.
TEST_F(BackupCommandsTest, FullDiskKeepsTheOlderBackups) {
    TFullDisk disk(m_db->Dir() / "Backups");
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs of its own: mounting needs root";
    Start(m_db->Path());
    const fs::path folder = BackupFolder();
    const std::time_t now = std::time(nullptr);
    for (int day = 3; day >= 1; --day)
        std::ofstream(folder / BackupFileName(m_db->Path(), now - day * 86400)) << "backup of day " << day;
    const std::vector<std::string> older = BackupsOf(folder.string(), m_db->Path());
    // As many as are kept: room is made only after a new one is whole, never before.
    MainFrm->AutoBackup->KeepBackupsSpinEdit->setValue(3);
    disk.Fill();
    ASSERT_TRUE(MainFrm->AutoBackup->BackUpNow());
    ASSERT_TRUE(RunUntil([] { return !MainFrm->AutoBackup->Running(); }));
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText().rfind("The automatic backup failed: ", 0), 0u)
        << MainFrm->StatusBar1->SimpleText();
    // The engine's words for it.
    EXPECT_NE(MainFrm->StatusBar1->SimpleText().find("disk space exhausted"), std::string::npos)
        << MainFrm->StatusBar1->SimpleText();
    EXPECT_EQ(BackupsOf(folder.string(), m_db->Path()), older);
    for (int day = 3; day >= 1; --day)
        EXPECT_EQ(Bytes(older[static_cast<size_t>(3 - day)]), "backup of day " + std::to_string(day));
    const std::vector<std::string> names = Names(folder);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0);

    // Said once: a second failure leaves the status bar alone.
    MainFrm->StatusBar1->SetSimpleText("2 wines");
    ASSERT_TRUE(MainFrm->AutoBackup->BackUpNow());
    ASSERT_TRUE(RunUntil([] { return !MainFrm->AutoBackup->Running(); }));
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "2 wines");

    disk.Free();
    ASSERT_TRUE(MainFrm->AutoBackup->BackUpNow());
    ASSERT_TRUE(RunUntil([] { return !MainFrm->AutoBackup->Running(); }));
    const std::vector<std::string> after = BackupsOf(folder.string(), m_db->Path());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.end() - 1),
              std::vector<std::string>(older.begin() + 1, older.end()));
    m_program->Exit();
}

// Closing waits for nothing: a backup under way is given up, and leaves no file.
TEST_F(BackupCommandsTest, CloseAbandonsARunningBackup) {
    const fs::path big = BigJournal();
    Start(big.string());
    const fs::path folder = BackupFolder();
    ASSERT_TRUE(MainFrm->AutoBackup->BackUpNow());
    if (!MainFrm->AutoBackup->Running())
        GTEST_SKIP() << "the backup ended before the close";
    m_program->Exit();
    EXPECT_EQ(BackupsOf(folder.string(), big.string()), std::vector<std::string>());
    EXPECT_EQ(Names(folder), std::vector<std::string>());
}

} // namespace

// The engine is not unloaded by a process that used its services (see FbExitAfterServices).
class TEndAfterServices : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& test) override {
        if (FbServicesUsed())
            FbExitAfterServices(test.Passed() ? 0 : 1);
    }
};
const bool kEndAfterServices = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TEndAfterServices);
    return true;
}();
