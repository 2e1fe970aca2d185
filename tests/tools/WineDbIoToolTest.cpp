// The database tool's export, import, backup and restore, run as a person runs them.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRun {
    int ExitCode = -1;
    std::string Out, Err;
};

TRun RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString() << " did not finish";
    TRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

TRun Tool(const QStringList& args) {
    return RunProgram(WINEDB_EXECUTABLE, args);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WineDbIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Tool({"create", Path("j.fdb"), "--wines", "300", "--seed", "4"}).ExitCode, 0);
        const TRun run = Tool({"export", Path("j.fdb"), Path("j.csv")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        m_original = Contents(Path("j.csv"));
        ASSERT_GT(m_original.count('\n'), 300);
    }
    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }
    // The journal's wines, as its export shows them.
    QByteArray Exported(const QString& journal) {
        const TRun run = Tool({"export", journal, Path("check.csv")});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return Contents(Path("check.csv"));
    }

    QTemporaryDir m_dir;
    QByteArray m_original;
};

TEST_F(WineDbIoTest, HelpDocumentsEveryCommand) {
    const TRun run = Tool({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* usage :
         {"winedb export <journal.fdb> <file> [--format csv|html]", "winedb import <journal.fdb> <file.csv>",
          "winedb backup <journal.fdb> <file.fbk>", "winedb restore <file.fbk> <journal.fdb> [--replace]"})
        EXPECT_NE(run.Out.find(usage), std::string::npos) << usage;
    for (const char* command : {"\ncreate ", "\nexport ", "\nimport ", "\nbackup ", "\nrestore "})
        EXPECT_NE(run.Out.find(command), std::string::npos) << command;
}

TEST_F(WineDbIoTest, BackupRestoresToTheSameWines) {
    TRun run = Tool({"backup", Path("j.fdb"), Path("j.fbk")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = Tool({"restore", Path("j.fbk"), Path("r.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Exported(Path("r.fdb")), m_original);
}

// Both ways with the stock tool: a backup of gbak restores with winedb, and the other way round.
TEST_F(WineDbIoTest, BackupsAreGbaks) {
    const QString gbak = QStandardPaths::findExecutable("gbak");
    if (gbak.isEmpty())
        GTEST_SKIP() << "gbak is not installed (firebird3.0-utils)";
    TRun run = RunProgram(gbak, {"-b", "-user", "SYSDBA", Path("j.fdb"), Path("g.fbk")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err << run.Out;
    run = Tool({"restore", Path("g.fbk"), Path("from-gbak.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Exported(Path("from-gbak.fdb")), m_original);

    run = Tool({"backup", Path("j.fdb"), Path("w.fbk")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = RunProgram(gbak, {"-c", "-user", "SYSDBA", Path("w.fbk"), Path("by-gbak.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err << run.Out;
    EXPECT_EQ(Exported(Path("by-gbak.fdb")), m_original);
}

// An existing journal is replaced only when asked, and only by a complete restore.
TEST_F(WineDbIoTest, RestoreReplacesOnlyWhenTold) {
    ASSERT_EQ(Tool({"create", Path("other.fdb"), "--wines", "5", "--seed", "8"}).ExitCode, 0);
    const QByteArray other = Contents(Path("other.fdb"));
    ASSERT_EQ(Tool({"backup", Path("j.fdb"), Path("j.fbk")}).ExitCode, 0);
    QFile garbage(Path("bad.fbk"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(20000, 'x'));
    garbage.close();

    TRun run = Tool({"restore", Path("j.fbk"), Path("other.fdb")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("other.fdb already exists"), std::string::npos) << run.Err;
    EXPECT_EQ(Contents(Path("other.fdb")), other);

    run = Tool({"restore", Path("bad.fbk"), Path("other.fdb"), "--replace"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Contents(Path("other.fdb")), other);

    run = Tool({"restore", Path("j.fbk"), Path("other.fdb"), "--replace"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Exported(Path("other.fdb")), m_original);
    // No half-made files are left beside the journal.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter("restoring"), QStringList());
}

TEST_F(WineDbIoTest, ImportReportsWhatItDidOrWhereTheFileIsWrong) {
    ASSERT_EQ(Tool({"create", Path("new.fdb")}).ExitCode, 0);
    TRun run = Tool({"import", Path("new.fdb"), Path("j.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Imported 300 wines from a journal CSV file: 0 skipped (ID already in the journal), "
                       "0 texts cut to fit.\n");
    EXPECT_EQ(Exported(Path("new.fdb")), m_original);

    // After every good row of the export, one whose quote never closes.
    const QByteArray broken = m_original + "{1},\"unbalanced\r\n";
    QFile file(Path("broken.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(broken);
    file.close();
    run = Tool({"import", Path("j.fdb"), Path("broken.csv")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "winedb: " + Path("broken.csv").toStdString() + ":" +
                           std::to_string(m_original.count('\n') + 1) +
                           ": unbalanced quote: a quoted field never closes\n");
    EXPECT_EQ(Exported(Path("j.fdb")), m_original);
}

TEST_F(WineDbIoTest, MistakesInTheCommandLine) {
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{"export", Path("j.fdb")}, "export needs two files, 1 given"},
        {{"export", Path("j.fdb"), Path("x"), "--format", "pdf"}, "--format is csv or html, not 'pdf'"},
        {{"import", Path("j.fdb"), Path("j.csv"), "--replace"}, "unknown option '--replace'"},
        {{"restore", Path("j.fbk")}, "restore needs two files, 1 given"},
    };
    for (const auto& [args, message] : cases) {
        const TRun run = Tool(args);
        EXPECT_EQ(run.ExitCode, 2) << message;
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    }
}

} // namespace
