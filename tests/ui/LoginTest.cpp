// A journal on a Firebird server is reached with a login asked for in a dialog, as often as the
// server refuses it; the embedded engine never asks. The server comes from the test fixture.

#include "ProgramFixture.h"
#include "WineDbFile.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/Application.h"
#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Edit.h"
#include "platform/forms/LoginDialog.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/secrets/SecretStore.h"
#include "store/WineDM.h"
#include "store/WinesSchema.h"
#include "tests/support/TextFiles.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The one place the tests learn where the server is: the fixture's password and port files.
std::string ServerPassword() {
    return FirstLineOf("KJ_FBSERVER_PASSWORD_FILE");
}

std::string ServerPath(const fs::path& file) {
    const std::string port = FirstLineOf("KJ_FBSERVER_PORT_FILE");
    return "localhost" + (port.empty() ? "" : "/" + port) + ":" + file.string();
}

// A journal holding one wine, made through the server (whose files must be its own).
class ServerJournal {
public:
    ServerJournal() {
        char tmpl[] = "/tmp/kjloginXXXXXX";
        m_dir = ::mkdtemp(tmpl);
        ::chmod(m_dir.c_str(), 0777);
        m_path = ServerPath(m_dir / "Wines.fdb");
        FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
        auto att = FbAttachment::Create(client, m_path, "SYSDBA", ServerPassword());
        {
            FbTransaction tra(*att);
            att->Execute(tra, CreateWinesTableSql());
            tra.Commit();
        }
        FbTransaction tra(*att);
        att->Execute(tra, "INSERT INTO WINES (ID, WINE) VALUES ('{00000000-0000-4000-8000-000000000001}', "
                          "'Served Barolo')");
        tra.Commit();
        att->Detach();
    }
    ~ServerJournal() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    fs::path m_dir;
    std::string m_path;
};

// Answers each login dialog with the next password in line (nullptr: Cancel) and notes what it
// was shown. A watchdog cancels a dialog nobody answers, so a fault cannot hang the run.
class LoginAnswers {
public:
    explicit LoginAnswers(std::deque<const char*> passwords) : m_passwords(std::move(passwords)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(5);
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            if (auto* form = dynamic_cast<TForm*>(QApplication::activeModalWidget())) {
                m_timedOut = true;
                form->SetModalResult(mrCancel);
            }
        });
        m_watchdog.start(30000);
    }
    int Asked() const { return m_asked; }
    const std::vector<std::string>& UserNamesShown() const { return m_userNames; }
    bool RememberOffered() const { return m_rememberOffered; }
    bool TimedOut() const { return m_timedOut; }

private:
    void Poll() {
        auto* dialog = dynamic_cast<TLoginDialog*>(QApplication::activeModalWidget());
        // Each dialog is answered once; the next one may well live at the same address.
        if (!dialog || !dialog->IsModal() || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        ++m_asked;
        m_userNames.push_back(dialog->UserNameEdit->Text());
        m_rememberOffered = m_rememberOffered || dialog->RememberCheckBox->isVisibleTo(dialog);
        if (m_passwords.empty()) {
            m_timedOut = true;
            dialog->SetModalResult(mrCancel);
            return;
        }
        const char* password = m_passwords.front();
        m_passwords.pop_front();
        if (!password) {
            dialog->CancelBtn->click();
            return;
        }
        dialog->PasswordEdit->SetText(password);
        dialog->OKBtn->click();
    }

    std::deque<const char*> m_passwords;
    QTimer m_poll;
    QTimer m_watchdog;
    int m_asked = 0;
    std::vector<std::string> m_userNames;
    bool m_rememberOffered = false;
    bool m_timedOut = false;
};

class LoginTest : public ProgramTest {
protected:
    TMessageBoxRecorder m_boxes;
};

const char* const kRight = "<the server's password>"; // stands for the fixture's password

struct ServerCase {
    const char* Name;
    std::deque<const char*> Answers;
    int Asked;
    bool Connected;
};

void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.Name;
}

class ServerLoginTest : public LoginTest, public ::testing::WithParamInterface<ServerCase> {};

// Before: the run's one attempt failed for want of a password and the journal stayed closed.
TEST_P(ServerLoginTest, AsksUntilLetInOrCancelled) {
    if (ServerPassword().empty())
        GTEST_SKIP() << "no test server (KJ_FBSERVER_PASSWORD_FILE)";
    const ServerCase& c = GetParam();
    ServerJournal journal;
    std::deque<const char*> answers;
    const std::string right = ServerPassword();
    for (const char* a : c.Answers)
        answers.push_back(a == kRight ? right.c_str() : a);
    LoginAnswers login(answers);
    Start(journal.Path());

    EXPECT_FALSE(login.TimedOut());
    EXPECT_EQ(login.Asked(), c.Asked);
    for (const std::string& user : login.UserNamesShown())
        EXPECT_EQ(user, "SYSDBA");
    EXPECT_EQ(login.RememberOffered(), DesktopSecretStoreAvailable());
    EXPECT_EQ(WineDataModule->WinesCDS.Active(), c.Connected);
    if (c.Connected) {
        EXPECT_TRUE(m_boxes.Boxes().empty());
        EXPECT_EQ(MainFrm->WinesDBGrid->model()->rowCount(), 1);
    } else {
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].Text, "Cannot connect to the Wine Database.");
        EXPECT_EQ(MainFrm->WinesDBGrid->DataSource(), nullptr);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Answers, ServerLoginTest, ::testing::Values(
    ServerCase{"RightAtOnce",         {kRight},                   1, true},
    ServerCase{"WrongThenRight",      {"wrong", kRight},          2, true},
    ServerCase{"WrongTwiceThenRight", {"wrong", "", kRight},      3, true},
    ServerCase{"Cancelled",           {nullptr},                  1, false},
    ServerCase{"WrongThenCancelled",  {"wrong", nullptr},         2, false}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// The embedded engine checks no login: a journal it cannot open is reported, never a login asked.
TEST_F(LoginTest, EmbeddedEngineNeverAsks) {
    WineDbFile db(std::vector<SeedWine>{{.Wine = "Chablis", .Colour = "White"}});
    for (const std::string& path : {db.Path(), (db.Dir() / "missing.fdb").string()}) {
        LoginAnswers login({});
        Start(path);
        EXPECT_EQ(login.Asked(), 0) << path;
        EXPECT_EQ(WineDataModule->WinesCDS.Active(), path == db.Path());
        m_program.reset();
        NewApplication();
    }
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Cannot connect to the Wine Database.");
}

} // namespace
