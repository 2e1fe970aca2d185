#include "ProgramVersion.h"
#include "platform/db/FbClient.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"
#include "tests/support/WineDbFile.h"
#include "tests/tools/ToolRun.h"
#include "tools/WineGenerator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

FbClient& Client() {
    return FbClient::Load("libfbclient.so.2");
}

// First column of the first row, as text.
std::string Scalar(FbAttachment& att, const std::string& sql) {
    FbTransaction tra(att);
    FbStatement statement(att, tra, sql);
    auto cursor = statement.Open(tra);
    EXPECT_TRUE(cursor->Fetch()) << sql;
    const std::vector<TColumnValue>& values = cursor->Values();
    return values.empty() || values[0].IsNull ? "<null>" : std::string(values[0].Text);
}

// The columns, uniqueness and direction of the index on WINES.
const char* const kIndexOfWines =
    "SELECT CAST(TRIM(S.RDB$FIELD_NAME) || ' unique ' || COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' type ' || "
    "COALESCE(I.RDB$INDEX_TYPE, 0) AS VARCHAR(60)) FROM RDB$INDICES I "
    "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'WINES'";

class WineDbToolTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }
    QTemporaryDir m_dir;
};

TEST_F(WineDbToolTest, HelpExplainsUsage) {
    const TRun run = RunTool({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("Usage: winedb create <file.fdb> [--wines N] [--seed S]"), std::string::npos)
        << run.Out;
}

TEST_F(WineDbToolTest, VersionIsTheProjects) {
    const TRun run = RunTool({"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, std::string("winedb ") + kProgramVersion + "\n");
    EXPECT_NE(RunTool({"--help"}).Out.find("--version"), std::string::npos);
}

// The database holds what the generator made for the seed, column for column, and has the shape the
// program expects: WINES's nullable columns of the right kinds, one ascending non-unique index on ID,
// dialect 3, no character set.
class WineDbCreateTest : public WineDbToolTest, public ::testing::WithParamInterface<int> {};

TEST_P(WineDbCreateTest, CreatesTableThatReadsBack) {
    const int wines = GetParam();
    const QString file = Path("journal.fdb");
    const TRun run = RunTool({"create", file, "--wines", QString::number(wines), "--seed", "9"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    auto att = FbAttachment::Attach(Client(), file.toStdString(), "SYSDBA", "");
    {
        FbTransaction tra(*att);
        FbStatement select(*att, tra, "SELECT * FROM WINES");
        auto cursor = select.Open(tra);
        const std::vector<TColumnInfo>& expected = WinesColumns();
        ASSERT_EQ(cursor->Columns().size(), expected.size());
        for (size_t c = 0; c < expected.size(); ++c) {
            EXPECT_EQ(cursor->Columns()[c].Name, expected[c].Name);
            EXPECT_EQ(cursor->Columns()[c].Kind, expected[c].Kind) << expected[c].Name;
            if (expected[c].Kind == TColumnKind::ckText) {
                EXPECT_EQ(cursor->Columns()[c].Length, expected[c].Length) << expected[c].Name;
            }
        }
        TWineGenerator generator(9);
        int rows = 0;
        while (cursor->Fetch()) {
            const std::vector<TWineValue>& wine = generator.Next();
            const std::vector<TColumnValue>& values = cursor->Values();
            for (size_t c = 0; c < expected.size(); ++c) {
                ASSERT_EQ(values[c].IsNull, wine[c].IsNull) << "row " << rows << ", " << expected[c].Name;
                if (expected[c].Kind == TColumnKind::ckDate) {
                    EXPECT_EQ(values[c].Days, wine[c].Days) << "row " << rows << ", " << expected[c].Name;
                } else {
                    EXPECT_EQ(values[c].Text, wine[c].Text) << "row " << rows << ", " << expected[c].Name;
                }
            }
            ++rows;
        }
        EXPECT_EQ(rows, wines);
    }
    EXPECT_EQ(Scalar(*att, "SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM RDB$INDICES "
                           "WHERE RDB$RELATION_NAME = 'WINES'"),
              "1");
    EXPECT_EQ(Scalar(*att, kIndexOfWines), "ID unique 0 type 0");
    EXPECT_EQ(Scalar(*att, "SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM RDB$RELATION_FIELDS "
                           "WHERE RDB$RELATION_NAME = 'WINES' AND RDB$NULL_FLAG = 1"),
              "0");
    EXPECT_EQ(Scalar(*att, "SELECT CAST(MON$SQL_DIALECT AS VARCHAR(2)) FROM MON$DATABASE"), "3");
    EXPECT_EQ(Scalar(*att, "SELECT CAST(TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')) AS VARCHAR(63)) "
                           "FROM RDB$DATABASE"),
              "NONE");
    // Each table of the program's own: its key first, then its fields in the table's order, each of
    // the type the program needs, and an index on the key.
    for (const TOwnedTable& table : OwnedTables()) {
        SCOPED_TRACE(table.Name);
        std::string expected = table.Key;
        for (const TOwnedColumn& column : OwnedColumns(table))
            expected += "," + column.Name;
        EXPECT_EQ(
            Scalar(*att, std::string("SELECT CAST(LIST(TRIM(RDB$FIELD_NAME), ',') AS VARCHAR(2000)) FROM "
                                     "(SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                                     "RDB$RELATION_NAME = '") +
                             table.Name + "' ORDER BY RDB$FIELD_POSITION)"),
            expected);
        FbTransaction tra(*att);
        EXPECT_EQ(OwnedTableMismatch(*att, tra, table), "");
        EXPECT_TRUE(FbHasIndexOn(*att, tra, table.Name, table.Key));
    }
    if (wines > 0) {
        // CHAR keeps its pad blanks: the program sees them unless it trims.
        EXPECT_EQ(Scalar(*att, "SELECT FIRST 1 CAST(COLOUR AS VARCHAR(10)) FROM WINES WHERE COLOUR = 'Red'"),
                  "Red       ");
    }
    att->Detach();
}

INSTANTIATE_TEST_SUITE_P(Wines, WineDbCreateTest, ::testing::Values(0, 400),
                         [](const auto& info) { return "Wines" + std::to_string(info.param); });

struct TRefusal {
    const char* Name;
    std::vector<const char*> Args; // "@" stands for the test's own folder
    int ExitCode;
    const char* Message; // part of what winedb writes on stderr, "@" as in Args
};

std::ostream& operator<<(std::ostream& os, const TRefusal& r) {
    return os << r.Name;
}

class WineDbRefusalTest : public WineDbToolTest, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(WineDbRefusalTest, RefusesWithMessage) {
    const TRefusal& r = GetParam();
    // An existing file must come through untouched.
    QFile existing(Path("taken.fdb"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not a database");
    existing.close();

    QStringList args;
    for (const char* a : r.Args)
        args << QString(a).replace("@", m_dir.path());
    const TRun run = RunTool(args);
    EXPECT_EQ(run.ExitCode, r.ExitCode) << run.Err;
    const std::string message = QString(r.Message).replace("@", m_dir.path()).toStdString();
    EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");

    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "not a database");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"taken.fdb"});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WineDbRefusalTest,
    ::testing::Values(
        TRefusal{"NoArguments", {}, 2, "no command given"},
        TRefusal{"UnknownCommand", {"make", "@/w.fdb"}, 2, "unknown command 'make'"},
        TRefusal{"NoFile", {"create", "--wines", "5"}, 2, "no database file given"},
        TRefusal{"TwoFiles", {"create", "@/a.fdb", "@/b.fdb"}, 2, "unexpected argument"},
        TRefusal{"UnknownOption", {"create", "@/w.fdb", "--colour", "Red"}, 2, "unknown option '--colour'"},
        TRefusal{"WinesWithoutValue", {"create", "@/w.fdb", "--wines"}, 2, "--wines needs a value"},
        TRefusal{
            "WinesNotANumber", {"create", "@/w.fdb", "--wines", "many"}, 2, "--wines needs a whole number"},
        TRefusal{"WinesNegative", {"create", "@/w.fdb", "--wines=-3"}, 2, "--wines needs a whole number"},
        TRefusal{"SeedNotANumber", {"create", "@/w.fdb", "--seed", "1x"}, 2, "--seed needs a whole number"},
        TRefusal{"TastingsNotANumber",
                 {"create", "@/w.fdb", "--wines", "5", "--tastings", "3x"},
                 2,
                 "--tastings needs a whole number"},
        TRefusal{"MovementsWithoutValue",
                 {"create", "@/w.fdb", "--wines", "5", "--movements"},
                 2,
                 "--movements needs a value"},
        TRefusal{"HistoryWithoutWines",
                 {"create", "@/w.fdb", "--tastings", "3"},
                 2,
                 "--tastings and --movements need --wines"},
        TRefusal{"IndexWithHistory",
                 {"index", "@/taken.fdb", "--movements", "3"},
                 2,
                 "unknown option '--movements'"},
        TRefusal{"FileExists", {"create", "@/taken.fdb", "--wines", "3"}, 1, "taken.fdb already exists"},
        TRefusal{"FolderMissing", {"create", "@/no/such/w.fdb"}, 1, "folder @/no/such does not exist"},
        TRefusal{"FolderNotWritable", {"create", "/sys/w.fdb"}, 1, "folder /sys is not writable"},
        TRefusal{"ProcessFolderNotWritable", {"create", "/proc/w.fdb"}, 1, "folder /proc is not writable"},
        TRefusal{"IndexWithoutFile", {"index"}, 2, "no database file given"},
        TRefusal{"IndexWithWines", {"index", "@/taken.fdb", "--wines", "3"}, 2, "unknown option '--wines'"},
        TRefusal{"IndexOfMissingFile", {"index", "@/none.fdb"}, 1, "No such file or directory"},
        TRefusal{"IndexOfNoDatabase", {"index", "@/taken.fdb"}, 1, "taken.fdb"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A journal made before new journals got the index: the command adds it once, and the rows stay.
TEST_F(WineDbToolTest, IndexAddsTheIndexOnIdOnce) {
    const std::string file = Path("old.fdb").toStdString();
    {
        auto att = FbAttachment::Create(Client(), file, "SYSDBA", "");
        FbTransaction tra(*att);
        att->Execute(tra, CreateWinesTableSql());
        tra.Commit();
        FbTransaction fill(*att);
        att->Execute(fill, "INSERT INTO WINES (ID, WINE) VALUES ('{1}', 'Kept')");
        fill.Commit();
        att->Detach();
    }
    TRun run = RunTool({"index", QString::fromStdString(file)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, file + ": added the index on WINES.ID.\n");
    run = RunTool({"index", QString::fromStdString(file)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, file + " already has an index on WINES.ID.\n");

    auto att = FbAttachment::Attach(Client(), file, "SYSDBA", "");
    EXPECT_EQ(Scalar(*att, kIndexOfWines), "ID unique 0 type 0");
    EXPECT_EQ(Scalar(*att, "SELECT WINE FROM WINES WHERE ID = '{1}'"), "Kept");
    att->Detach();
}

// A journal made by an older build, its CELLAR without the newest column and without the index on
// its key: a command that only reads leaves it so (and still exports it); one that writes first
// gives it both, once, and keeps the cellar's rows.
TEST_F(WineDbToolTest, AnOlderJournalIsUpgradedBeforeACommandThatWritesAndNotForAnExport) {
    const std::string newest = TableFields(TWineTable::twCellar).back()->ColumnName();
    const std::string kept = TableFields(TWineTable::twCellar).front()->ColumnName();
    const std::string hasNewest = "SELECT CAST(COUNT(*) AS VARCHAR(5)) FROM RDB$RELATION_FIELDS WHERE "
                                  "RDB$RELATION_NAME = 'CELLAR' AND RDB$FIELD_NAME = '" +
                                  newest + "'";
    const std::string keyIndexes =
        "SELECT CAST(COUNT(*) AS VARCHAR(5)) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
        "S.RDB$INDEX_NAME = "
        "I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'CELLAR' AND S.RDB$FIELD_NAME = 'ID'";
    // The journal's schema and its one cellar value, seen from a connection of the test's own.
    auto state = [&](const QString& file) {
        auto att = FbAttachment::Attach(Client(), file.toStdString(), "SYSDBA", "");
        const std::string seen = Scalar(*att, hasNewest) + " column, " + Scalar(*att, keyIndexes) +
                                 " index, " +
                                 Scalar(*att, "SELECT CAST(" + kept + " AS VARCHAR(20)) FROM CELLAR");
        att->Detach();
        return seen;
    };
    struct Case {
        const char* name;
        QStringList args; ///< "@" the journal
    };
    for (const Case& c :
         {Case{"import", {"import", "@", Path("wines.csv")}}, Case{"index", {"index", "@"}}}) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QString(c.name) + ".fdb");
        ASSERT_EQ(RunTool({"create", file, "--wines", "3"}).ExitCode, 0);
        {
            auto att = FbAttachment::Attach(Client(), file.toStdString(), "SYSDBA", "");
            for (const std::string& sql :
                 {std::string("DROP TABLE CELLAR"), OlderCellarSql(newest),
                  "INSERT INTO CELLAR (ID, " + kept + ") SELECT FIRST 1 ID, '3' FROM WINES"}) {
                FbTransaction tra(*att);
                att->Execute(tra, sql);
                tra.Commit();
            }
            att->Detach();
        }
        TRun run = RunTool({"export", file, Path("wines.csv")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(state(file), "0 column, 0 index, 3") << "after the export";

        QStringList args = c.args;
        args.replaceInStrings("@", file);
        for (int time = 1; time <= 2; ++time) {
            run = RunTool(args);
            EXPECT_EQ(run.ExitCode, 0) << run.Err;
            EXPECT_EQ(state(file), "1 column, 1 index, 3") << "run " << time;
        }
    }
}

TEST_F(WineDbToolTest, IndexRefusesADatabaseWithoutWines) {
    const std::string file = Path("other.fdb").toStdString();
    FbAttachment::Create(Client(), file, "SYSDBA", "")->Detach();
    const TRun run = RunTool({"index", QString::fromStdString(file)});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "winedb: " + file + " has no table WINES with a column ID\n");
    EXPECT_EQ(run.Out, "");
    auto att = FbAttachment::Attach(Client(), file, "SYSDBA", "");
    FbTransaction tra(*att);
    EXPECT_FALSE(FbHasColumn(*att, tra, "CELLAR", "ID")) << "made a journal's table in another database";
}

TEST_F(WineDbToolTest, ReadOnlyFolderIsRefused) {
    const QString folder = Path("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(folder + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    const TRun run = RunTool({"create", folder + "/w.fdb"});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "winedb: folder " + folder.toStdString() + " is not writable\n");
}

} // namespace
