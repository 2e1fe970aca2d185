// Where the program's own files go: the XDG folders as their rules name them, and the engine's lock
// folder, which must be the user's own and private.

#include "platform/core/ProgramPlaces.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A temporary home; the variables the cases touch are put back afterwards.
class ProgramPlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "placestest.XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_home = tmpl;
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        fs::remove_all(m_home);
    }
    static constexpr const char* kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "KJ_TEST_LOCK"};
    std::string m_home;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

struct FolderCase {
    const char* Name;
    TUserPlace Place;
    const char* Variable;
    const char* Value;    // nullptr: unset
    const char* Expected; // "~" stands for the home folder
};

class UserFolders : public ProgramPlacesTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UserFolders, FollowTheXdgRules) {
    const FolderCase& c = GetParam();
    if (c.Value)
        ::setenv(c.Variable, c.Value, 1);
    std::string expected = c.Expected;
    if (expected[0] == '~')
        expected = m_home + expected.substr(1);
    EXPECT_EQ(UserFolder(c.Place), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserFolders,
    ::testing::Values(
        FolderCase{"ConfigUnset", TUserPlace::upConfig, "XDG_CONFIG_HOME", nullptr, "~/.config"},
        FolderCase{"ConfigSet", TUserPlace::upConfig, "XDG_CONFIG_HOME", "/srv/cfg/", "/srv/cfg"},
        FolderCase{"ConfigRelativeIsIgnored", TUserPlace::upConfig, "XDG_CONFIG_HOME", "cfg", "~/.config"},
        FolderCase{"DataUnset", TUserPlace::upData, "XDG_DATA_HOME", nullptr, "~/.local/share"},
        FolderCase{"DataEmptyIsUnset", TUserPlace::upData, "XDG_DATA_HOME", "", "~/.local/share"},
        FolderCase{"CacheSet", TUserPlace::upCache, "XDG_CACHE_HOME", "/var/tmp/c", "/var/tmp/c"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramPlacesTest, LockFolderIsPrivateInTheRuntimeFolder) {
    const std::string runtime = m_home + "/run";
    ASSERT_TRUE(fs::create_directory(runtime));
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(UseUserRuntimeFolder("KJ_TEST_LOCK", "firebird"), runtime + "/firebird");
    EXPECT_STREQ(std::getenv("KJ_TEST_LOCK"), (runtime + "/firebird").c_str());
    struct stat st {};
    ASSERT_EQ(::stat((runtime + "/firebird").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A runtime folder others may enter is not the private place the rules promise.
TEST_F(ProgramPlacesTest, LockFolderAvoidsARuntimeFolderOthersCanEnter) {
    const std::string runtime = m_home + "/run";
    ASSERT_TRUE(fs::create_directory(runtime));
    ::chmod(runtime.c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(UseUserRuntimeFolder("KJ_TEST_LOCK", "firebird"), m_home + "/.cache/firebird");
}

TEST_F(ProgramPlacesTest, LockFolderTheUserChoseIsKept) {
    ::setenv("KJ_TEST_LOCK", "/srv/locks", 1);
    EXPECT_EQ(UseUserRuntimeFolder("KJ_TEST_LOCK", "firebird"), "/srv/locks");
    EXPECT_FALSE(fs::exists(m_home + "/.cache/firebird"));
}

} // namespace
