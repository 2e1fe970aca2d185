// The settings file is named after the executable: its path with the extension replaced by ".INI".
// Both the names the system gives and the folder separators of each system must be taken apart right.

#include "platform/core/ProgramPlaces.h"
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* Path;
    const char* Folder;
    const char* IniName;
};

class FileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, FolderAndSettingsName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(ExtractFilePath(c.Path), c.Folder);
    EXPECT_EQ(ChangeFileExt(c.Path, ".INI"), c.IniName);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, FileNameTest,
    ::testing::Values(
        NameCase{"C:\\Vins\\KorvaneJournal.exe", "C:\\Vins\\", "C:\\Vins\\KorvaneJournal.INI"},
        NameCase{"C:\\Vins.d\\KorvaneJournal", "C:\\Vins.d\\", "C:\\Vins.d\\KorvaneJournal.INI"},
        NameCase{"C:/Vins/Journal.v2.exe", "C:/Vins/", "C:/Vins/Journal.v2.INI"},
        NameCase{"C:Journal.exe", "C:", "C:Journal.INI"},
        NameCase{"\\\\server\\share\\Journal.exe", "\\\\server\\share\\", "\\\\server\\share\\Journal.INI"}));
#else
INSTANTIATE_TEST_SUITE_P(
    Posix, FileNameTest,
    ::testing::Values(NameCase{"/opt/vins/KorvaneJournal", "/opt/vins/", "/opt/vins/KorvaneJournal.INI"},
                      NameCase{"/opt/vins.d/KorvaneJournal", "/opt/vins.d/",
                               "/opt/vins.d/KorvaneJournal.INI"},
                      NameCase{"/home/a/Journal.v2.exe", "/home/a/", "/home/a/Journal.v2.INI"},
                      // A backslash is part of a Linux file name, not a separator.
                      NameCase{"/home/a\\b.c/Journal", "/home/a\\b.c/", "/home/a\\b.c/Journal.INI"}));
#endif

// This test runs from its build folder, which its user may write: the settings file sits beside it.
TEST(ProgramFileTest, PortableSettingsFileIsTheExecutablesPathWithIni) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ExecutableBaseName(), "platform_core_tests");
    ASSERT_TRUE(IsPortable());
    EXPECT_EQ(ProgramFilePath(TUserPlace::upConfig, ExecutableBaseName() + ".INI"),
              ChangeFileExt(exe, ".INI"));
}

} // namespace
