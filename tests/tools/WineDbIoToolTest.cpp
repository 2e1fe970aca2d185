// The database tool's export, import, backup and restore, run as a person runs them.

#include "platform/core/SafeFiles.h"
#include "store/WinesSchema.h"
#include "tests/tools/ToolRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WineDbIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunTool({"create", Path("j.fdb"), "--wines", "300", "--seed", "4"}).ExitCode, 0);
        const TRun run = RunTool({"export", Path("j.fdb"), Path("j.csv")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        m_original = Contents(Path("j.csv"));
        ASSERT_GT(m_original.count('\n'), 300);
    }
    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }
    // The journal's wines, as its export shows them.
    QByteArray Exported(const QString& journal) {
        const TRun run = RunTool({"export", journal, Path("check.csv")});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return Contents(Path("check.csv"));
    }

    QTemporaryDir m_dir;
    QByteArray m_original;
};

TEST_F(WineDbIoTest, HelpDocumentsEveryCommand) {
    const TRun run = RunTool({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* usage :
         {"winedb export <journal.fdb> <file> [--format csv|html]",
          "[--tastings <file.csv>] [--bottles <file.csv>]", "winedb import <journal.fdb> <file.csv>",
          "winedb backup <journal.fdb> <file.fbk>", "winedb restore <file.fbk> <journal.fdb> [--replace]"})
        EXPECT_NE(run.Out.find(usage), std::string::npos) << usage;
    for (const char* command : {"\ncreate ", "\nexport ", "\nimport ", "\nbackup ", "\nrestore "})
        EXPECT_NE(run.Out.find(command), std::string::npos) << command;
}

TEST_F(WineDbIoTest, BackupRestoresToTheSameWinesAndCellar) {
    // A wine with its bottles, so that the backup has a cellar to carry.
    QFile cellar(Path("ct.csv"));
    ASSERT_TRUE(cellar.open(QIODevice::WriteOnly));
    cellar.write("iWine,Wine,Vintage,Quantity,Location,Bin\r\n7,Barolo,2016,6,Rack B,3-14\r\n");
    cellar.close();
    TRun run = RunTool({"import", Path("j.fdb"), Path("ct.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const QByteArray original = Exported(Path("j.fdb"));
    // The row ends with the cellar's columns: those the file filled, the rest empty.
    const std::map<std::string, std::string> filled = {
        {"BOTTLES", "6"}, {"SIZE_ML", "750"}, {"LOCATION", "Rack B"}, {"BIN", "3-14"}};
    std::string cellarValues;
    for (const TColumnInfo& column : CellarColumns()) {
        const auto it = filled.find(column.Name);
        cellarValues += "," + (it == filled.end() ? std::string() : it->second);
    }
    ASSERT_TRUE(original.contains(QByteArray::fromStdString(cellarValues + "\r\n")))
        << original.right(300).toStdString();

    run = RunTool({"backup", Path("j.fdb"), Path("j.fbk")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = RunTool({"restore", Path("j.fbk"), Path("r.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Exported(Path("r.fdb")), original);
}

void WriteText(const QString& path, const char* text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A wine's history out as the two CSV files and into another journal, where a second import adds
// nothing; the options asked for wrongly are mistakes of the command line.
TEST_F(WineDbIoTest, TastingsAndBottlesGoOutAndComeBackOnce) {
    WriteText(Path("ct.csv"), "iWine,Wine,Vintage,Quantity\r\n7,Barolo,2016,5\r\n");
    WriteText(Path("notes.csv"), "iNote,iWine,Wine,Vintage,TastingDate,Rating,TastingNotes\r\n"
                                 "1,7,Barolo,2016,5/21/2020,92,Roses\r\n2,8,Gone,2001,5/22/2020,80,x\r\n");
    WriteText(Path("bought.csv"), "iPurchase,iWine,Wine,Vintage,PurchaseDate,StoreName,Price,Quantity\r\n"
                                  "3,7,Barolo,2016,4/8/2020,Vinmonopolet,350,6\r\n");
    TRun run = RunTool({"import", Path("j.fdb"), Path("ct.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = RunTool({"import", Path("j.fdb"), Path("notes.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Imported the history of a CellarTracker tasting notes CSV file: 1 tasting and 0 "
                           "bottle movements added, 1 tasting and 0 movements skipped (1 of a wine the "
                           "journal does not hold)."),
              std::string::npos)
        << run.Out;
    run = RunTool({"import", Path("j.fdb"), Path("bought.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Six bought, five on hand: one "Counted" keeps the five.
    EXPECT_NE(run.Out.find("1 wine keeps its bottles on hand through a \"Counted\" movement."),
              std::string::npos)
        << run.Out;

    run = RunTool(
        {"export", Path("j.fdb"), Path("w.csv"), "--tastings", Path("t.csv"), "--bottles", Path("b.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Exported 1 tasting to "), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Exported 2 bottle movements to "), std::string::npos) << run.Out;
    const QByteArray tastings = Contents(Path("t.csv")), bottles = Contents(Path("b.csv"));
    EXPECT_TRUE(tastings.startsWith("WINE_ID,WINE,TASTING_ID,TASTED,RATING,")) << tastings.toStdString();
    EXPECT_TRUE(tastings.contains(",Barolo,")) << tastings.toStdString();
    EXPECT_TRUE(bottles.contains(",2020-04-08,6,Bought,350,Vinmonopolet,")) << bottles.toStdString();

    ASSERT_EQ(RunTool({"create", Path("copy.fdb")}).ExitCode, 0);
    for (const char* file : {"w.csv", "t.csv", "b.csv"}) {
        run = RunTool({"import", Path("copy.fdb"), Path(file)});
        ASSERT_EQ(run.ExitCode, 0) << file << run.Err;
    }
    run = RunTool({"export", Path("copy.fdb"), "--tastings", Path("t2.csv"), "--bottles", Path("b2.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out.find("wines to"), std::string::npos) << "no wines' file was asked for";
    // The same rows; only the order each journal gave them (the last column) is its own.
    auto withoutOrder = [](QByteArray csv) {
        QList<QByteArray> lines = csv.split('\n');
        for (QByteArray& line : lines)
            line.truncate(line.lastIndexOf(','));
        return lines;
    };
    EXPECT_EQ(withoutOrder(Contents(Path("t2.csv"))), withoutOrder(tastings));
    EXPECT_EQ(withoutOrder(Contents(Path("b2.csv"))), withoutOrder(bottles));
    run = RunTool({"import", Path("copy.fdb"), Path("b.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("0 tastings and 0 bottle movements added, 0 tastings and 2 movements skipped."),
              std::string::npos)
        << run.Out;

    for (const QStringList& args :
         {QStringList{"export", Path("j.fdb"), "--tastings"},
          QStringList{"export", Path("j.fdb"), "--bottles", Path("b.csv"), "--format", "html"},
          QStringList{"export", Path("j.fdb")}}) {
        run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
        EXPECT_NE(run.Err.find("Try 'winedb --help'"), std::string::npos) << run.Err;
    }
    run = RunTool({"export", Path("j.fdb"), "--tastings", Path("j.fdb")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("is the journal"), std::string::npos) << run.Err;
}

// Both ways with the stock tool: a backup of gbak restores with winedb, and the other way round.
TEST_F(WineDbIoTest, BackupsAreGbaks) {
    const QString gbak = QStandardPaths::findExecutable("gbak");
    if (gbak.isEmpty())
        GTEST_SKIP() << "gbak is not installed (firebird3.0-utils)";
    TRun run = RunProgram(gbak, {"-b", "-user", "SYSDBA", Path("j.fdb"), Path("g.fbk")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err << run.Out;
    run = RunTool({"restore", Path("g.fbk"), Path("from-gbak.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Exported(Path("from-gbak.fdb")), m_original);

    run = RunTool({"backup", Path("j.fdb"), Path("w.fbk")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = RunProgram(gbak, {"-c", "-user", "SYSDBA", Path("w.fbk"), Path("by-gbak.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err << run.Out;
    EXPECT_EQ(Exported(Path("by-gbak.fdb")), m_original);
}

// An existing journal is replaced only when asked, and only by a complete restore.
TEST_F(WineDbIoTest, RestoreReplacesOnlyWhenTold) {
    ASSERT_EQ(RunTool({"create", Path("other.fdb"), "--wines", "5", "--seed", "8"}).ExitCode, 0);
    const QByteArray other = Contents(Path("other.fdb"));
    ASSERT_EQ(RunTool({"backup", Path("j.fdb"), Path("j.fbk")}).ExitCode, 0);
    QFile garbage(Path("bad.fbk"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(20000, 'x'));
    garbage.close();

    TRun run = RunTool({"restore", Path("j.fbk"), Path("other.fdb")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("other.fdb already exists"), std::string::npos) << run.Err;
    EXPECT_EQ(Contents(Path("other.fdb")), other);

    run = RunTool({"restore", Path("bad.fbk"), Path("other.fdb"), "--replace"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Contents(Path("other.fdb")), other);

    run = RunTool({"restore", Path("j.fbk"), Path("other.fdb"), "--replace"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Exported(Path("other.fdb")), m_original);
    // No half-made files are left beside the journal.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter("restoring"), QStringList());
}

TEST_F(WineDbIoTest, ImportReportsWhatItDidOrWhereTheFileIsWrong) {
    ASSERT_EQ(RunTool({"create", Path("new.fdb")}).ExitCode, 0);
    TRun run = RunTool({"import", Path("new.fdb"), Path("j.csv")});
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
    run = RunTool({"import", Path("j.fdb"), Path("broken.csv")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "winedb: " + Path("broken.csv").toStdString() + ":" +
                           std::to_string(m_original.count('\n') + 1) +
                           ": unbalanced quote: a quoted field never closes\n");
    EXPECT_EQ(Exported(Path("j.fdb")), m_original);
}

// The list of columns beside a CSV export only when asked for; a spreadsheet's export is headed by
// the list's titles.
TEST_F(WineDbIoTest, ExportWritesTheColumnsFileOnlyWhenAsked) {
    EXPECT_FALSE(QFile::exists(Path("j.csv.columns.txt"))) << "written unasked";
    TRun run = RunTool({"export", Path("j.fdb"), Path("sheet.csv"), "--for-spreadsheets", "--columns-file"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contents(Path("sheet.csv")).startsWith("ID,Wine,Vineyard,Region,"));
    const QByteArray columns = Contents(Path("sheet.csv.columns.txt"));
    EXPECT_TRUE(columns.startsWith("Columns of the journal's CSV export")) << columns.left(80).toStdString();
    for (const char* line : {"\r\nWINE\tWine\ttext of up to 200 bytes\r\n", "\r\nPURCHASED\tPurchased\tdate",
                             "\r\nCUSTOM1\tCustom 1\t"})
        EXPECT_TRUE(columns.contains(line)) << line;
    EXPECT_EQ(Contents(Path("j.csv")), m_original) << "the plain export keeps the column names";
    EXPECT_TRUE(m_original.startsWith("ID,WINE,VINEYARD,"));
    const TRun help = RunTool({"--help"});
    EXPECT_NE(help.Out.find("--columns-file"), std::string::npos);
}

TEST_F(WineDbIoTest, MistakesInTheCommandLine) {
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{"export", Path("j.fdb")}, "export needs two files, 1 given"},
        {{"export", Path("j.fdb"), Path("x"), "--format", "pdf"}, "--format is csv or html, not 'pdf'"},
        {{"import", Path("j.fdb"), Path("j.csv"), "--replace"}, "unknown option '--replace'"},
        {{"restore", Path("j.fbk")}, "restore needs two files, 1 given"},
        {{"export", Path("j.fdb"), Path("x"), "--format", "html", "--for-spreadsheets"},
         "--for-spreadsheets is an option of CSV files"},
        {{"export", Path("j.fdb"), Path("x.html"), "--columns-file", "--format=html"},
         "--columns-file is an option of CSV files"},
        {{"import", Path("j.fdb"), Path("j.csv"), "--columns-file"}, "unknown option '--columns-file'"},
    };
    for (const auto& [args, message] : cases) {
        const TRun run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 2) << message;
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    }
}

// Holds a journal attached by the engine of another process, as the program holds the journal it
// shows: an import that waits for its file from a named pipe.
class TJournalHolder {
public:
    TJournalHolder(const QString& journal, const QString& fifo) : m_fifo(fifo) {
        EXPECT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        m_process.start(WINEDB_EXECUTABLE, {"import", journal, fifo});
        QElapsedTimer waited;
        waited.start();
        while (!IsFileLockedByOthers(journal.toStdString()) && waited.elapsed() < 30000)
            QThread::msleep(20);
        EXPECT_TRUE(IsFileLockedByOthers(journal.toStdString())) << "the holder never attached";
    }
    ~TJournalHolder() {
        // An empty file: the import fails, detaches and ends.
        QFile pipe(m_fifo);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.close();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        QFile::remove(m_fifo);
    }

private:
    QString m_fifo;
    QProcess m_process;
};

// A small file system of its own for the target, with room for the good file and a little more,
// which a larger output fills; only root may make one.
class TFullDisk {
public:
    TFullDisk(const QString& folder, qint64 good) : m_folder(folder) {
        QDir().mkpath(folder);
        const std::string size = "size=" + std::to_string((good + 4095) / 4096 * 4096 + 16384);
        m_mounted = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~TFullDisk() {
        if (m_mounted)
            ::umount(m_folder.toLocal8Bit().constData());
    }
    bool Mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

enum class TTarget { Absent, Good, DiskFull, SameAsInput, InUse };

const char* NameOf(TTarget t) {
    switch (t) {
    case TTarget::Absent:
        return "target absent";
    case TTarget::Good:
        return "target good";
    case TTarget::DiskFull:
        return "disk full";
    case TTarget::SameAsInput:
        return "output = input";
    default:
        return "journal open in another process";
    }
}

// Hidden files that a run made beside its target and did not remove.
QStringList TemporaryFiles(const QString& folder) {
    return QDir(folder).entryList({".*.writing-*", ".*.restoring-*"},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Every command that writes a file, against every kind of target: afterwards the good files are
// byte for byte what they were, the journal holds its wines, and no temporary file is left.
TEST_F(WineDbIoTest, WritingCommandsNeverDestroyAFile) {
    ASSERT_EQ(RunTool({"backup", Path("j.fdb"), Path("j.fbk")}).ExitCode, 0);
    ASSERT_EQ(RunTool({"create", Path("good.fdb"), "--wines", "2", "--seed", "9"}).ExitCode, 0);
    const QByteArray goodJournal = Contents(Path("good.fdb"));
    const QByteArray backup = Contents(Path("j.fbk"));
    const QByteArray goodFile = "a good file of an earlier run\r\n";

    struct TCommand {
        const char* Name;
        const char* Command;
        QString Input;
        QStringList Options;
        QByteArray Good; // what a good target holds
        std::function<bool(const QString& target)> Complete;
    };
    const std::vector<TCommand> commands = {
        {"export csv",
         "export",
         Path("j.fdb"),
         {},
         goodFile,
         [&](const QString& t) { return Contents(t) == m_original; }},
        {"export html",
         "export",
         Path("j.fdb"),
         {"--format", "html"},
         goodFile,
         [&](const QString& t) {
             return Contents(t).startsWith("<!DOCTYPE html>") && Contents(t).endsWith("</html>\n");
         }},
        {"backup",
         "backup",
         Path("j.fdb"),
         {},
         goodFile,
         [&](const QString& t) { return Contents(t).size() > 10000 && Contents(t) != goodFile; }},
        {"restore",
         "restore",
         Path("j.fbk"),
         {"--replace"},
         goodJournal,
         [&](const QString& t) { return Exported(t) == m_original; }},
    };
    const TTarget targets[] = {TTarget::Absent, TTarget::Good, TTarget::DiskFull, TTarget::SameAsInput,
                               TTarget::InUse};
    int n = 0;
    for (const TCommand& c : commands) {
        for (const TTarget kind : targets) {
            SCOPED_TRACE(std::string(c.Name) + ", " + NameOf(kind));
            const QString folder = Path("case" + QString::number(++n));
            QDir().mkpath(folder);
            std::unique_ptr<TFullDisk> disk;
            if (kind == TTarget::DiskFull) {
                disk = std::make_unique<TFullDisk>(folder, c.Good.size());
                if (!disk->Mounted()) {
                    std::cout << "[ SKIPPED  ] " << c.Name << ", disk full: no tmpfs (not root)\n";
                    continue;
                }
            }
            QString target = folder + "/target";
            if (kind == TTarget::SameAsInput) {
                // Through a link and a roundabout spelling: still the file being read.
                ASSERT_TRUE(QFile::link(c.Input, folder + "/link"));
                target = folder + "/../case" + QString::number(n) + "/link";
            } else if (kind != TTarget::Absent) {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(c.Good), c.Good.size());
            }
            const QByteArray before = Contents(target);
            const QByteArray journal = Contents(Path("j.fdb"));
            TRun run;
            {
                // The engine of another process holds the journal the command would touch.
                std::unique_ptr<TJournalHolder> holder;
                if (kind == TTarget::InUse)
                    holder = std::make_unique<TJournalHolder>(
                        std::string(c.Command) == "restore" ? target : c.Input, folder + "/pipe.csv");
                run = RunTool(QStringList{c.Command, c.Input, target} + c.Options);
            }
            switch (kind) {
            case TTarget::Absent:
            case TTarget::Good:
                EXPECT_EQ(run.ExitCode, 0) << run.Err;
                EXPECT_TRUE(c.Complete(target));
                break;
            case TTarget::DiskFull:
                EXPECT_EQ(run.ExitCode, 1) << run.Out;
                EXPECT_EQ(Contents(target), before);
                break;
            case TTarget::SameAsInput:
                EXPECT_EQ(run.ExitCode, 1) << run.Out;
                EXPECT_NE(run.Err.find("itself; choose another file"), std::string::npos) << run.Err;
                break;
            case TTarget::InUse:
                EXPECT_EQ(run.ExitCode, 1) << run.Out;
                EXPECT_NE(run.Err.find(" is open in another program; close it first"), std::string::npos)
                    << run.Err;
                if (std::string(c.Command) == "backup") {
                    // One line that names the window's command, which needs no closing.
                    EXPECT_NE(
                        run.Err.find("back it up in the journal's window with File > Back Up Journal..."),
                        std::string::npos)
                        << run.Err;
                    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
                }
                if (std::string(c.Command) == "restore") {
                    EXPECT_EQ(Exported(target), Exported(Path("good.fdb")));
                } else {
                    EXPECT_EQ(Contents(target), before);
                }
                break;
            }
            EXPECT_EQ(TemporaryFiles(folder), QStringList());
            EXPECT_EQ(Contents(Path("j.fbk")), backup);
            if (kind == TTarget::SameAsInput) {
                EXPECT_EQ(Contents(Path("j.fdb")), journal); // not even attached
            }
        }
    }
    EXPECT_EQ(Exported(Path("j.fdb")), m_original);
}

// A restore killed midway leaves its file; the next restore into the folder removes it and says so,
// and leaves alone the file of a restore that is still running.
TEST_F(WineDbIoTest, RestoreRemovesWhatAKilledRestoreLeft) {
    ASSERT_EQ(RunTool({"backup", Path("j.fdb"), Path("j.fbk")}).ExitCode, 0);
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 endedId = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString leftover = Path(".r.fdb.restoring-" + QString::number(endedId));
    const QString running = Path(".s.fdb.restoring-" + QString::number(QCoreApplication::applicationPid()));
    for (const QString& name : {leftover, running}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(50000, 'x'));
    }
    const TRun run = RunTool({"restore", Path("j.fbk"), Path("r.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(
        run.Out.find("Removed " + leftover.toStdString() + ", left by a restore that did not finish.\n"),
        std::string::npos)
        << run.Out;
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_EQ(Exported(Path("r.fdb")), m_original);
}

} // namespace
