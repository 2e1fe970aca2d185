// winedb share against a private Firebird server on loopback (the test fixture starts it and names
// its password and port in files), and the README's way of giving each person a user of their own.

#include "DbQuery.h"
#include "ToolRun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WineDM.h"
#include "store/WineFields.h"
#include "tests/support/TextFiles.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Password() {
    return FirstLineOf("KJ_FBSERVER_PASSWORD_FILE");
}

std::string Server() {
    return "localhost/" + FirstLineOf("KJ_FBSERVER_PORT_FILE");
}

/// Runs winedb with ISC_PASSWORD set to `password` (none when empty) and `input` on its standard input.
TRun RunWithLogin(const QStringList& args, const std::string& password, const std::string& input = "") {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ISC_USER");
    if (password.empty())
        env.remove("ISC_PASSWORD");
    else
        env.insert("ISC_PASSWORD", QString::fromStdString(password));
    process.setProcessEnvironment(env);
    process.start(WINEDB_EXECUTABLE, args);
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000)) << "winedb did not finish";
    TRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

/// Rows of `select` on a database of the server, values joined by "|", as `user` sees them.
std::vector<std::string> ServerRows(const std::string& database, const std::string& select,
                                    const std::vector<std::string>& params = {},
                                    const std::string& user = "SYSDBA", std::string password = "") {
    if (password.empty())
        password = Password();
    auto att =
        FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), database, user, password);
    std::vector<std::string> rows;
    {
        FbTransaction tra(*att);
        FbStatement statement(*att, tra, select);
        for (size_t i = 0; i < params.size(); ++i)
            statement.SetText(static_cast<int>(i), params[i]);
        auto cursor = statement.Open(tra);
        while (cursor->Fetch()) {
            std::string row;
            for (const TColumnValue& value : cursor->Values()) {
                if (!row.empty())
                    row += '|';
                std::string text = value.IsNull ? "<null>" : std::string(value.Text);
                text.erase(text.find_last_not_of(' ') + 1);
                row += text;
            }
            rows.push_back(row);
        }
        cursor.reset();
        tra.Commit();
    }
    att->Detach();
    return rows;
}

std::string Said(const Exception* failure) {
    return failure ? failure->what() : "";
}

/// What a person sees on a terminal running winedb with `args` (no ISC_PASSWORD): `typed` is typed
/// once `prompt` shows. EchoAfter tells whether the terminal echoes again once winedb has ended.
struct TTerminalRun {
    int ExitCode = -1;
    std::string Screen;
    bool EchoAfter = false;
};

TTerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& prompt,
                           const std::string& typed) {
    TTerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    // Held here too, so that the terminal's settings can be read after winedb has ended.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    // All that the child needs is made before the fork: it may only call what is safe there.
    std::vector<std::string> words = {WINEDB_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("ISC_", 0) != 0)
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        ::dup2(terminal, 0);
        ::dup2(terminal, 1);
        ::dup2(terminal, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    bool sent = false;
    int status = 0;
    // Bounded, so that a winedb that never asks cannot hang the suite.
    for (int round = 0; round < 1200; ++round) {
        pollfd readable{master, POLLIN, 0};
        if (::poll(&readable, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0)
                run.Screen.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (!sent && run.Screen.find(prompt) != std::string::npos) {
            sent = ::write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
            continue;
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
    }
    if (run.ExitCode == -1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    termios settings{};
    run.EchoAfter = ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    ::close(terminal);
    ::close(master);
    return run;
}

struct ShareTool : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        if (Password().empty())
            GTEST_SKIP() << "no test server (KJ_FBSERVER_PASSWORD_FILE)";
        char tmpl[] = "/tmp/kjshareXXXXXX";
        dir = ::mkdtemp(tmpl);
        fs::create_directory(dir / "server");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    /// A new journal here, made by the tool.
    std::string Journal(const std::string& name, int wines) {
        const std::string path = (dir / name).string();
        const TRun made =
            RunTool({"create", QString::fromStdString(path), "--wines", QString::number(wines), "--tastings",
                     QString::number(wines / 2), "--movements", QString::number(wines)});
        EXPECT_EQ(made.ExitCode, 0) << made.Err;
        return path;
    }
    /// The path of `name` on the server, as the computers open it.
    std::string OnServer(const std::string& name) const {
        return Server() + ":" + (dir / "server" / name).string();
    }
    TRun Share(const std::string& journal, const std::string& place) {
        return RunWithLogin({"share", QString::fromStdString(journal), QString::fromStdString(place)},
                            Password());
    }
};

const char* const kWinesInOrder =
    "SELECT ID, WINE, VINTAGE, NOTES, CAST(PURCHASED AS VARCHAR(12)) FROM WINES ORDER BY ID, WINE";
const char* const kHistoryInOrder = "SELECT (SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM TASTINGS), (SELECT "
                                    "CAST(COUNT(*) AS VARCHAR(20)) FROM CELLAR_LOG), "
                                    "(SELECT SUM(BOTTLES) FROM CELLAR_LOG) FROM RDB$DATABASE";

TEST_F(ShareTool, CopiesTheJournalOntoTheServerAndPrintsThePathForEachComputer) {
    const std::string journal = Journal("Wines.fdb", 60);
    const std::string place = OnServer("Wines.fdb");
    const TRun shared = Share(journal, place);
    ASSERT_EQ(shared.ExitCode, 0) << shared.Err;
    EXPECT_NE(shared.Out.find("Settings page's database path:\n\n    " + place + "\n"), std::string::npos)
        << shared.Out;
    EXPECT_NE(shared.Out.find("(60 wines)"), std::string::npos) << shared.Out;
    EXPECT_NE(shared.Out.find("write its name on the network instead"), std::string::npos) << shared.Out;

    const std::vector<std::string> wines = QueryRows(journal, kWinesInOrder);
    ASSERT_EQ(wines.size(), 60u);
    EXPECT_EQ(ServerRows(place, kWinesInOrder), wines);
    EXPECT_EQ(ServerRows(place, kHistoryInOrder), QueryRows(journal, kHistoryInOrder));
    // Every table this version keeps is on the server from the start.
    for (const TOwnedTable& table : OwnedTables())
        EXPECT_EQ(
            ServerRows(place,
                       "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?",
                       {table.Name}),
            std::vector<std::string>{"1"})
            << table.Name;
    // Nothing is left beside the journal.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().filename() == "Wines.fdb" || entry.path().filename() == "server")
            << entry.path();
}

TEST_F(ShareTool, NeverReplacesWhatIsOnTheServer) {
    const std::string place = OnServer("Wines.fdb");
    ASSERT_EQ(Share(Journal("First.fdb", 12), place).ExitCode, 0);
    const std::string second = Journal("Second.fdb", 3);
    const TRun again = Share(second, place);
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_NE(again.Err.find(place + " already exists on the server"), std::string::npos) << again.Err;
    EXPECT_EQ(ServerRows(place, "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM WINES"),
              std::vector<std::string>{"12"});

    // A file that is no database is not replaced either.
    const fs::path other = dir / "server" / "notes.txt";
    std::ofstream(other) << "not a journal";
    const TRun onFile = Share(second, Server() + ":" + other.string());
    EXPECT_EQ(onFile.ExitCode, 1);
    EXPECT_NE(onFile.Err.find("already exists on the server"), std::string::npos) << onFile.Err;
    EXPECT_EQ(fs::file_size(other), 13u);
}

TEST_F(ShareTool, SaysWhyItCannotShare) {
    const std::string journal = Journal("Wines.fdb", 2);
    struct TCase {
        const char* Name;
        QStringList Args;
        std::string Password, Input;
        int Exit;
        std::string Says;
    };
    const QString target = QString::fromStdString(OnServer("Shared.fdb"));
    const QString here = QString::fromStdString(journal);
    const std::vector<TCase> cases = {
        {"a wrong password",
         {"share", here, target},
         "wrong" + Password(),
         "",
         1,
         "user name and password are not defined"},
        {"a place that names no server",
         {"share", here, QString::fromStdString((dir / "x.fdb").string())},
         Password(),
         "",
         2,
         "names no server"},
        {"a drive letter", {"share", here, "C:\\Journal\\Wines.fdb"}, Password(), "", 2, "names no server"},
        {"no path on the server",
         {"share", here, QString::fromStdString(Server() + ":")},
         Password(),
         "",
         2,
         "names no path on the server"},
        {"no journal here",
         {"share", QString::fromStdString((dir / "none.fdb").string()), target},
         Password(),
         "",
         1,
         "does not exist"},
        {"a folder missing on the server",
         {"share", here, QString::fromStdString(Server() + ":" + (dir / "gone" / "Wines.fdb").string())},
         Password(),
         "",
         1,
         "cannot create"},
        {"one file only", {"share", here}, Password(), "", 2, "share needs a journal and a place"},
        {"another user with SYSDBA's password",
         {"share", here, target, "--user", "nobody"},
         Password(),
         "",
         1,
         "user name and password are not defined"},
        {"--user without a name",
         {"share", here, target, "--user"},
         Password(),
         "",
         2,
         "--user needs a name"},
    };
    for (const TCase& c : cases) {
        const TRun run = RunWithLogin(c.Args, c.Password, c.Input);
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_FALSE(fs::exists(dir / "server" / "Shared.fdb")) << c.Name;
    }
    // Without ISC_PASSWORD the password is the first line of the input.
    const TRun typed = RunWithLogin({"share", here, target}, "", Password() + "\n");
    EXPECT_EQ(typed.ExitCode, 0) << typed.Err;
    EXPECT_NE(typed.Err.find("Password of SYSDBA on " + Server()), std::string::npos) << typed.Err;
    EXPECT_EQ(ServerRows(target.toStdString(), "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM WINES"),
              std::vector<std::string>{"2"});
}

TEST_F(ShareTool, APasswordTypedOnATerminalDoesNotShow) {
    const std::string journal = Journal("Wines.fdb", 2);
    const std::string place = OnServer("Shared.fdb");
    const std::string prompt = "Password of SYSDBA on " + Server() + ": ";
    const TTerminalRun run = RunOnTerminal({"share", journal, place}, prompt, Password() + "\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Screen;
    EXPECT_NE(run.Screen.find(prompt + "\r\n"), std::string::npos) << run.Screen;
    EXPECT_EQ(run.Screen.find(Password()), std::string::npos) << run.Screen;
    EXPECT_TRUE(run.EchoAfter);
    EXPECT_EQ(ServerRows(place, "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM WINES"),
              std::vector<std::string>{"2"});
}

// The statements the README gives for the users of the household, as it prints them.
std::string ReadmeUsersRecipe() {
    std::ifstream readme(README_FILE);
    std::string line, recipe;
    bool in = false;
    while (std::getline(readme, line)) {
        in = in || line.rfind("    CREATE USER anna", 0) == 0;
        if (in)
            recipe += line.substr(std::min<size_t>(4, line.size())) + "\n";
        if (in && line == "    QUIT;")
            break;
    }
    return recipe;
}

// The README's steps for a person of the household: a user of their own, and the mapping that
// makes them an administrator of this journal, which the program needs since it makes and
// upgrades its own tables.
TEST_F(ShareTool, EachPersonLogsInAsTheirOwnUserWithTheReadmesRecipe) {
    const std::string place = OnServer("Wines.fdb");
    ASSERT_EQ(Share(Journal("Wines.fdb", 20), place).ExitCode, 0);
    const TRun user = RunProgram(FIREBIRD_SERVER_SCRIPT, {"user", KJ_FBSERVER_DIR, "carl", "carl-pw"});
    ASSERT_EQ(user.ExitCode, 0) << user.Err;
    {
        // A user the journal was not opened to reads nothing.
        TWineDataModule stranger;
        stranger.SetLogin("carl", "carl-pw");
        EXPECT_FALSE(stranger.Connect(place));
        EXPECT_NE(Said(stranger.LastFailure()).find("no permission for SELECT access to TABLE"),
                  std::string::npos)
            << Said(stranger.LastFailure());
    }
    const std::string recipe = ReadmeUsersRecipe();
    ASSERT_NE(recipe.find("TO ROLE RDB$ADMIN"), std::string::npos) << recipe;
    const fs::path script = dir / "users.sql";
    std::ofstream(script) << recipe;
    const TRun isql = RunProgram(
        "isql-fb", {"-q", "-bail", "-user", "SYSDBA", "-password", QString::fromStdString(Password()),
                    QString::fromStdString(place), "-i", QString::fromStdString(script.string())});
    ASSERT_EQ(isql.ExitCode, 0) << isql.Out << isql.Err;

    struct TPerson {
        const char* User;
        const char* Password;
        const char* Wine;
    };
    for (const TPerson& person : {TPerson{"anna", "her password", "Anna's Riesling"},
                                  TPerson{"ben", "his password", "Ben's Rioja"}}) {
        TWineDataModule dm;
        dm.SetLogin(person.User, person.Password);
        ASSERT_TRUE(dm.Connect(place)) << person.User << ": " << Said(dm.LastFailure());
        EXPECT_EQ(Said(dm.CellarFailure()), "") << person.User;
        EXPECT_EQ(Said(dm.HistoryFailure()), "") << person.User;
        EXPECT_EQ(Said(dm.IndexFailure()), "") << person.User;
        EXPECT_EQ(Said(dm.PicturesFailure()), "") << person.User;
        TWineCls wine;
        wine.InitNew();
        wine.Wine = person.Wine;
        wine.Bottles = "3";
        dm.AddWine(wine);
        ASSERT_EQ(dm.LastError, "") << person.User;
        TWineCls drunk = wine;
        drunk.Bottles = "2";
        dm.DrinkBottle(drunk);
        ASSERT_EQ(dm.LastError, "") << person.User;
        EXPECT_EQ(ServerRows(place, "SELECT WINE FROM WINES WHERE ID = ?", {wine.ID}),
                  std::vector<std::string>{person.Wine});
        EXPECT_EQ(ServerRows(place,
                             "SELECT CAST(SUM(BOTTLES) AS VARCHAR(20)) FROM CELLAR_LOG WHERE WINE_ID = ?",
                             {wine.ID}),
                  std::vector<std::string>{"2"})
            << person.User;
    }
    EXPECT_EQ(ServerRows(place, "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM WINES"),
              std::vector<std::string>{"22"});
}

} // namespace
