// Files written so that a failure costs nothing: the replacing file, the same-file test, the lock
// test and the removal of what killed runs left.

#include "platform/core/SafeFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SafeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "safefiles.XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(SafeFilesTest, ReplacingFileTakesThePlaceOnlyWhenCommitted) {
    struct Case {
        const char* Name;
        bool TargetExists;
        bool Commit;
        std::vector<std::string> After;
        const char* Contents; // of out.csv afterwards, nullptr: absent
    };
    const Case cases[] = {
        {"absent, committed", false, true, {"out.csv"}, "new"},
        {"good, committed", true, true, {"out.csv"}, "new"},
        {"absent, failed", false, false, {}, nullptr},
        {"good, failed", true, false, {"out.csv"}, "old and good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(Path("out.csv"));
        if (c.TargetExists)
            Put("out.csv", "old and good");
        {
            TReplacingFile file(Path("out.csv"));
            file.Write("n");
            // Until the commit, the old file is what anyone reading the target sees.
            EXPECT_EQ(fs::exists(Path("out.csv")), c.TargetExists);
            file.Write("ew");
            if (c.Commit)
                file.Commit();
        }
        EXPECT_EQ(Names(), c.After);
        if (c.Contents) {
            EXPECT_EQ(Read("out.csv"), c.Contents);
        }
    }
}

TEST_F(SafeFilesTest, ReplacingFileKeepsThePermissionsOfTheFileItReplaces) {
    Put("private.csv", "old");
    fs::permissions(Path("private.csv"), fs::perms::owner_read | fs::perms::owner_write);
    TReplacingFile file(Path("private.csv"));
    file.Write("new");
    file.Commit();
    EXPECT_EQ(fs::status(Path("private.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SafeFilesTest, ReplacingFileInAFolderThatDoesNotExistSaysWhy) {
    try {
        TReplacingFile file(Path("none/out.csv"));
        FAIL() << "made a file in a missing folder";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write " + Path("none/out.csv") + ": No such file or directory");
    }
}

TEST_F(SafeFilesTest, SameFileWhateverTheSpelling) {
    Put("j.fdb", "journal");
    Put("other.fdb", "journal");
    fs::create_directory(m_dir / "sub");
    fs::create_symlink(Path("j.fdb"), Path("link.fdb"));
    fs::create_hard_link(Path("j.fdb"), Path("hard.fdb"));
    const std::pair<std::string, bool> cases[] = {
        {Path("j.fdb"), true},
        {Path("sub/../j.fdb"), true},
        {Path("link.fdb"), true},
        {Path("hard.fdb"), true},
        {Path("other.fdb"), false},
        {Path("missing.fdb"), false},
        {Path("sub/missing.fdb"), false},
    };
    for (const auto& [path, same] : cases)
        EXPECT_EQ(IsSameFile(Path("j.fdb"), path), same) << path;
}

// A child process that holds `path` under a flock until the returned pipe is closed.
pid_t HoldLocked(const std::string& path, int how, int& release) {
    int ready[2], hold[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(hold[1]); // or the read below never sees the end
        const int fd = ::open(path.c_str(), O_RDONLY);
        const char ok = fd >= 0 && ::flock(fd, how) == 0 ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        char c;
        (void)::read(hold[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(hold[0]);
    release = hold[1];
    return child;
}

TEST_F(SafeFilesTest, LockedByOthersWhileAnEngineHoldsTheFile) {
    Put("j.fdb", "journal");
    EXPECT_FALSE(IsFileLockedByOthers(Path("j.fdb")));
    EXPECT_FALSE(IsFileLockedByOthers(Path("missing.fdb")));
    // A single-process engine holds it exclusively, the processes of a classic one share it.
    for (const int how : {LOCK_EX, LOCK_SH}) {
        int release = -1;
        const pid_t child = HoldLocked(Path("j.fdb"), how, release);
        EXPECT_TRUE(IsFileLockedByOthers(Path("j.fdb"))) << how;
        ::close(release);
        ::waitpid(child, nullptr, 0);
        EXPECT_FALSE(IsFileLockedByOthers(Path("j.fdb"))) << how;
    }
}

TEST_F(SafeFilesTest, LeftoversOfEndedProcessesAreRemovedAndOnlyThey) {
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string dead = ".j.fdb.restoring-" + std::to_string(ended);
    const std::string mine = ".k.fdb.restoring-" + std::to_string(::getpid());
    Put(dead, "half");
    Put(mine, "running");
    Put("j.fdb", "journal");
    Put("x.restoring-" + std::to_string(ended), "not hidden: not ours");
    Put(".j.fdb.writing-" + std::to_string(ended), "another kind");
    EXPECT_EQ(RemoveLeftovers(m_dir.string(), "restoring"), std::vector<std::string>{Path(dead)});
    EXPECT_EQ(Names(), (std::vector<std::string>{".j.fdb.writing-" + std::to_string(ended), mine, "j.fdb",
                                                 "x.restoring-" + std::to_string(ended)}));
    EXPECT_EQ(TemporaryNameFor(Path("j.fdb"), "restoring"),
              Path(".j.fdb.restoring-" + std::to_string(::getpid())));
}

} // namespace
