// A backup made on a thread of its own while this process has the database open and goes on
// changing it; what it leaves, and what it never leaves, when it fails or is given up.

#include "platform/db/BackupJob.h"

#include "DbQuery.h"
#include "FbTestDb.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbServices.h"
#include "platform/db/FbStatement.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Files that a write through SafeFiles leaves beside its target while it runs.
std::vector<std::string> WritingFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".writing-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

bool HaveGbak() {
    return std::system("command -v gbak >/dev/null 2>&1") == 0;
}

// Restores `backup` with the stock tool into `database`; its output, empty when it went well.
std::string GbakRestore(const fs::path& backup, const fs::path& database) {
    const fs::path log = database.string() + ".log";
    const std::string command = "gbak -c -user SYSDBA '" + backup.string() + "' '" + database.string() +
                                "' >'" + log.string() + "' 2>&1";
    return std::system(command.c_str()) == 0 ? std::string() : "gbak failed: " + Contents(log);
}

void Insert(FbAttachment& att, FbTransaction& tra, const std::string& code, const std::string& memo = "") {
    FbStatement insert(att, tra, "INSERT INTO ITEMS (CODE, NAME, MEMO) VALUES (?, 'x', ?)");
    insert.SetText(0, code);
    insert.SetBlob(1, tra, memo);
    insert.Execute(tra);
}

class BackupJobTest : public ::testing::Test {
protected:
    FbTestDb m_db;
    fs::path File(const std::string& name) const { return m_db.dir / name; }
};

// The window's case: its attachment and run's transaction stay open, committed (retaining) and
// uncommitted work in it, and changes go on while the backup runs.
TEST_F(BackupJobTest, BackupOfTheOpenDatabaseHoldsEveryCommittedChange) {
    if (!HaveGbak())
        GTEST_SKIP() << "gbak is not installed (firebird3.0-utils)";
    auto att = FbAttachment::Attach(Client(), m_db.path, "SYSDBA", "");
    FbTransaction tra(*att);
    for (int i = 0; i < 200; ++i)
        Insert(*att, tra, "C" + std::to_string(i), std::string(2000, 'm'));
    tra.CommitRetaining();
    FbTransaction pending(*att);
    Insert(*att, pending, "PENDING");

    TBackupJob job(Client(), m_db.path, File("b.fbk").string(), true);
    int during = 0;
    while (!job.Finished() && during < 500) {
        Insert(*att, tra, "D" + std::to_string(during++));
        tra.CommitRetaining();
    }
    job.Wait();
    ASSERT_TRUE(job.Succeeded()) << job.Failure();
    EXPECT_GT(job.Lines(), 0) << "the verbose lines are told";
    EXPECT_EQ(WritingFiles(m_db.dir), std::vector<std::string>());

    ASSERT_EQ(GbakRestore(File("b.fbk"), File("r.fdb")), "");
    const std::vector<std::string> codes = QueryRows(File("r.fdb").string(), "SELECT CODE FROM ITEMS");
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(std::find(codes.begin(), codes.end(), "C" + std::to_string(i)), codes.end()) << i;
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "PENDING"), codes.end()) << "never committed";
    pending.Rollback();
    tra.Commit();
}

// A failed backup says why and leaves the file it would have replaced as it was, and nothing beside it.
TEST_F(BackupJobTest, FailureLeavesTheOldBackup) {
    struct TCase {
        const char* Name;
        std::string Database;
        fs::path Target;
        const char* Reason;
    };
    const TCase cases[] = {
        {"no such database", File("missing.fdb").string(), File("old.fbk"), "missing.fdb"},
        {"not a database", File("old.fbk").string(), File("other.fbk"), "other.fbk"},
        {"no such folder", m_db.path, File("none") / "b.fbk", "none"},
    };
    std::ofstream(File("old.fbk"), std::ios::binary) << "last week's backup";
    std::ofstream(File("other.fbk"), std::ios::binary) << "the day before";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = Contents(c.Target);
        TBackupJob job(Client(), c.Database, c.Target.string(), false);
        job.Wait();
        EXPECT_FALSE(job.Succeeded());
        EXPECT_NE(job.Failure(), "");
        EXPECT_EQ(Contents(c.Target), before);
        EXPECT_EQ(WritingFiles(m_db.dir), std::vector<std::string>());
    }
}

// Given up midway (the window closes): the old backup stays, the new file goes, and the database
// is left open and as it was for the attachment that has it.
TEST_F(BackupJobTest, AbandonedBackupLeavesTheOldOne) {
    auto att = FbAttachment::Attach(Client(), m_db.path, "SYSDBA", "");
    {
        FbTransaction tra(*att);
        for (int i = 0; i < 20000; ++i)
            Insert(*att, tra, std::to_string(i), std::string(500, 'm'));
        tra.Commit();
    }
    std::ofstream(File("b.fbk"), std::ios::binary) << "yesterday's backup";
    auto job = std::make_unique<TBackupJob>(Client(), m_db.path, File("b.fbk").string(), true);
    // Once the service writes, so that the file it opened is the one removed.
    while (job->Lines() < 3 && !job->Finished()) {
    }
    job->Abandon();
    EXPECT_TRUE(WritingFiles(m_db.dir).empty() || job->Finished());
    job->Wait();
    EXPECT_EQ(Contents(File("b.fbk")), "yesterday's backup");
    EXPECT_EQ(WritingFiles(m_db.dir), std::vector<std::string>());
    FbTransaction tra(*att);
    Insert(*att, tra, "after");
    tra.Commit();
    att->Detach();
    EXPECT_EQ(QueryRows(m_db.path, "SELECT CODE FROM ITEMS WHERE CODE = 'after'").size(), 1u);
}

} // namespace

// The engine is not unloaded by a process that used its services (see FbExitAfterServices).
class TEndAfterServices : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& test) override {
        if (FbServicesUsed())
            FbExitAfterServices(test.Passed() ? 0 : 1);
    }
};

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TEndAfterServices);
    return RUN_ALL_TESTS();
}
