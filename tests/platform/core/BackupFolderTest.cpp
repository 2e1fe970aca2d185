// The automatic backups' folder, names and rotation.

#include "platform/core/BackupFolder.h"

#include "platform/core/ProgramPlaces.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class BackupFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kjbackupsXXXXXX";
        m_dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void Touch(const std::string& name) { std::ofstream(m_dir / name) << name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const std::string& path : BackupsOf(m_dir.string(), "/elsewhere/Wines.fdb"))
            names.push_back(fs::path(path).filename().string());
        return names;
    }
    fs::path m_dir;
};

TEST_F(BackupFolderTest, FolderOfAPortableAndAnInstalledCopy) {
    EXPECT_EQ(AutomaticBackupFolder("/data/journals/Wines.fdb", true), "/data/journals/Backups");
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
    EXPECT_EQ(AutomaticBackupFolder("/data/journals/Wines.fdb", false),
              (m_dir / ExecutableBaseName() / "backups").string());
    if (previous)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Names sort as they were made; only the journal's own backups count, whatever else the folder holds.
TEST_F(BackupFolderTest, OnlyTheJournalsBackupsCountAndTheNewestStay) {
    std::tm tm{};
    tm.tm_year = 2027 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 3;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    EXPECT_EQ(BackupFileName("/x/Wines.fdb", when), "Wines-2027-01-03-090507.fbk");
    EXPECT_EQ(NewestBackupTime(m_dir.string(), "Wines.fdb"), std::nullopt);

    for (int day = 1; day <= 9; ++day)
        Touch(BackupFileName("Wines.fdb", when - day * 86400));
    const std::vector<std::string> others = {"Wines.fbk",
                                             "Cellar-2027-01-01-090507.fbk",
                                             "Wines-2027-01-01-0905.fbk",
                                             "Wines-2027-01-01-09050x.fbk",
                                             ".Wines-2027-01-04-090507.fbk.writing-12",
                                             "Wines-2027-01-01-090507.fbk.txt",
                                             "notes.txt"};
    for (const std::string& name : others)
        Touch(name);
    ASSERT_EQ(Names().size(), 9u);
    EXPECT_EQ(Names().front(), BackupFileName("Wines.fdb", when - 9 * 86400));
    EXPECT_EQ(NewestBackupTime(m_dir.string(), "Wines.fdb"), when - 86400);

    struct TCase {
        int Keep;
        size_t Left;
    };
    for (const TCase c : {TCase{9, 9}, TCase{7, 7}, TCase{3, 3}, TCase{0, 1}}) {
        SCOPED_TRACE(c.Keep);
        RemoveOldBackups(m_dir.string(), "Wines.fdb", c.Keep);
        ASSERT_EQ(Names().size(), c.Left);
        EXPECT_EQ(Names().back(), BackupFileName("Wines.fdb", when - 86400)) << "the newest stays";
    }
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(m_dir / name)) << name;
}

} // namespace
