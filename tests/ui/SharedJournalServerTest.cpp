// The main window on a journal served by a Firebird server, with a second data module on the same
// journal standing for another computer: its saves show by themselves, Refresh reads what other
// programs changed, a wine it deleted is offered back at the editor's OK, and a field both changed
// is asked about. The server comes from the fixture of tests/ui.

#include "CommandsFixture.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/StatusBar.h"
#include "platform/secrets/SecretStore.h"
#include "store/WineCls.h"
#include "store/WinesSchema.h"
#include "tests/support/TextFiles.h"
#include "ui/CellarViews.h"
#include "ui/ConflictDlg.h"
#include "ui/SharedJournal.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <csignal>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string ServerPassword() {
    return FirstLineOf("KJ_UISERVER_PASSWORD_FILE");
}

// The password the window logs in with, kept for the test instead of the desktop's store.
class TestSecrets : public ISecretStore {
public:
    TestSecrets() : m_previous(SetSecretStore(this)) {}
    ~TestSecrets() override { SetSecretStore(m_previous); }
    std::optional<std::string> Read(const std::string& key) override {
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Write(const std::string& key, const std::string& value) override {
        m_values[key] = value;
        return true;
    }

private:
    ISecretStore* m_previous;
    std::map<std::string, std::string> m_values;
};

struct ServedWine {
    const char* Name;
    const char* Colour;
    const char* Supplier;
    const char* Region;
};
const ServedWine kServedWines[] = {
    {"Barolo", "Red", "Majestic", "Piedmont"},
    {"Cava", "Sparkling", "Oddbins", "Penedes"},
    {"Chablis", "White", "Majestic", "Burgundy"},
    {"Rioja Reserva", "Red", "Vinoteca", "Rioja"},
};

class SharedJournalServerTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        m_password = ServerPassword();
        if (m_password.empty())
            GTEST_SKIP() << "no test server (KJ_UISERVER_PASSWORD_FILE)";
        char tmpl[] = "/tmp/kjsharedXXXXXX";
        m_dir = ::mkdtemp(tmpl);
        // The server's own files: it writes the journal as the user it runs as.
        ::chmod(m_dir.c_str(), 0777);
        const std::string port = FirstLineOf("KJ_UISERVER_PORT_FILE");
        m_path = "localhost" + (port.empty() ? "" : "/" + port) + ":" + (m_dir / "Wines.fdb").string();
        m_att = FbAttachment::Create(Client(), m_path, "SYSDBA", m_password);
        Execute(CreateWinesTableSql());
        int n = 0;
        for (const ServedWine& wine : kServedWines)
            Execute("INSERT INTO WINES (ID, WINE, COLOUR, SUPPLIER, REGION, NOTES) VALUES ('" + SeedId(++n) +
                    "', '" + wine.Name + "', '" + wine.Colour + "', '" + wine.Supplier + "', '" +
                    wine.Region + "', 'Notes of " + wine.Name + ".')");
        m_secrets.Write("database-password", m_password);
    }
    void TearDown() override {
        m_other.reset();
        if (m_ownStart) {
            MainFrm->Close();
            StartedProgram::ProcessEvents();
            Application->DestroyComponents();
            MainFrm = nullptr;
            WineDataModule = nullptr;
            frmWine = nullptr;
            frmKVAbout = nullptr;
        }
        CommandsTest::TearDown();
        if (m_att)
            m_att->Detach();
        m_att.reset();
        std::error_code ec;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }

    static FbClient& Client() { return FbClient::Load(TIBDatabase::ClientLibraryName()); }
    // The test's own connection, as another program's: it writes no CHANGES.
    void Execute(const std::string& sql) {
        FbTransaction tra(*m_att);
        m_att->Execute(tra, sql);
        tra.Commit();
    }
    std::vector<std::string> Query(const std::string& select) {
        std::vector<std::string> rows;
        FbTransaction tra(*m_att);
        {
            FbStatement stmt(*m_att, tra, select);
            auto cursor = stmt.Open(tra);
            while (cursor->Fetch()) {
                std::string row;
                for (size_t i = 0; i < cursor->Values().size(); ++i)
                    row +=
                        (i ? "|" : "") + (cursor->Values()[i].IsNull ? std::string("<null>")
                                                                     : std::string(cursor->Values()[i].Text));
                rows.push_back(Trim(row));
            }
        }
        tra.Commit();
        return rows;
    }

    // `timeout`: the data module's ServerTimeout, which its connection takes up; the program's
    // start-up objects are then made here, as StartedProgram makes them, to set it before.
    void StartServed(std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
        if (!timeout) {
            Start(m_path);
        } else {
            WriteSetting("MainPageControl", "ActivePageIndex", "0");
            WriteSetting("DatabasePathEdit", "Text", m_path);
            m_ownStart = true;
            Application->CreateForm(MainFrm);
            Application->CreateForm(WineDataModule);
            WineDataModule->ServerTimeout = *timeout;
            Application->CreateForm(frmWine);
            Application->CreateForm(frmKVAbout);
            MainFrm->Show();
            StartedProgram::ProcessEvents();
        }
        ASSERT_TRUE(WineDataModule->WinesCDS.Active()) << "the window did not open the served journal";
        ASSERT_TRUE(WineDataModule->Shared());
    }
    // The other computer: a data module of its own on the same journal.
    TWineDataModule& Other() {
        if (!m_other) {
            m_other = std::make_unique<TWineDataModule>();
            m_other->SetLogin("SYSDBA", m_password);
            EXPECT_TRUE(m_other->Connect(m_path)) << Said(m_other->LastFailure());
        }
        return *m_other;
    }
    static std::string Said(const Exception* failure) { return failure ? failure->Message() : ""; }
    // Saves `change` into the other computer's copy of the wine `name`.
    void ChangeElsewhere(const std::string& name, const std::function<void(TWineCls&)>& change) {
        TWineDataModule& other = Other();
        ASSERT_TRUE(other.WinesCDS.Locate("WINE", name, loPartialKey)) << name;
        TWineCls wine;
        other.LoadWine(wine);
        change(wine);
        other.UpdateWine(wine);
        ASSERT_EQ(other.LastError, "");
    }
    void GoTo(const std::string& name) {
        ASSERT_TRUE(Cds().Locate("WINE", name, loPartialKey)) << name;
        StartedProgram::ProcessEvents();
    }
    // The value the grid shows in the column of `field` on the row of `name`; "<none>" without one.
    static std::string GridValue(const std::string& name, const char* field) {
        TDBGrid* grid = MainFrm->WinesDBGrid;
        auto* model = grid->model();
        for (int col = 0; col < grid->Columns().Count(); ++col) {
            if (!SameText(grid->Columns().Logical(col).FieldName(), field))
                continue;
            for (int row = 0; row < model->rowCount(); ++row)
                if (Trim(model->data(model->index(row, 0)).toString().toStdString()) == name)
                    return Trim(model->data(model->index(row, col)).toString().toStdString());
        }
        return "<none>";
    }
    // Lets the window hear of the other computer's save; generous, as the event crosses the server.
    static bool WaitFor(const std::function<bool()>& shown) { return QTest::qWaitFor(shown, 20000); }
    // The whole line of the status bar's news panel (a long one shows shortened, whole in its tooltip).
    static std::string News() {
        const QLabel* panel = MainFrm->JournalChangesLabel;
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()),
                  MainFrm->StatusBar1->width() * 2 / 3 + 1);
        return panel->isVisible() ? panel->toolTip().toStdString() : std::string();
    }

    TestSecrets m_secrets;
    std::string m_password;
    fs::path m_dir;
    std::string m_path;
    std::unique_ptr<FbAttachment> m_att;
    std::unique_ptr<TWineDataModule> m_other;
    bool m_ownStart = false;
};

TEST_F(SharedJournalServerTest, ASaveElsewhereShowsByItselfAndTheCurrentWineOrderAndNotesFollow) {
    WriteSetting("DisplaySupplierCheckBox", "Checked", "1");
    ASSERT_NO_FATAL_FAILURE(StartServed());
    WineDataModule->SortBy("WINE", TSortDirection::Descending);
    ASSERT_NO_FATAL_FAILURE(GoTo("Chablis"));
    const std::vector<std::string> order = GridNames();

    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere("Barolo", [](TWineCls& w) { w.Supplier = "Berry Bros"; }));
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere("Chablis", [](TWineCls& w) { w.Notes = "Flinty."; }));
    ASSERT_TRUE(WaitFor([] {
        return GridValue("Barolo", "SUPPLIER") == "Berry Bros" && MainFrm->WineNotesMemo->Text() == "Flinty.";
    })) << "the grid shows "
        << GridValue("Barolo", "SUPPLIER") << ", the notes " << MainFrm->WineNotesMemo->Text();

    EXPECT_EQ(GridNames(), order);
    EXPECT_EQ(CurrentName(), "Chablis");
    EXPECT_NE(News().find("on another computer"), std::string::npos) << News();
    EXPECT_NE(News().find("by SYSDBA at "), std::string::npos) << News();
    EXPECT_EQ(News().substr(News().size() - std::string(": Chablis").size()), ": Chablis") << News();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A long name shows shortened, so the counts keep their room; the tooltip has the whole line.
TEST_F(SharedJournalServerTest, ALongNameInTheNewsIsShortenedAndWholeInItsTooltip) {
    ASSERT_NO_FATAL_FAILURE(StartServed());
    const std::string name = "Rioja Reserva Especial " + std::string(70, 'x');
    ASSERT_NO_FATAL_FAILURE(ChangeElsewhere("Rioja Reserva", [&](TWineCls& w) { w.Wine = name; }));
    ASSERT_TRUE(WaitFor([&] { return News().find(name) != std::string::npos; })) << News();
    const QString shown = MainFrm->JournalChangesLabel->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(News().rfind("Changed on another computer by SYSDBA at ", 0), 0u) << News();
}

TEST_F(SharedJournalServerTest, WinesAddedAndDeletedElsewhereJoinAndLeaveTheFilteredListAndTheCountsFollow) {
    ASSERT_NO_FATAL_FAILURE(StartServed());
    MainFrm->Red1->Click();
    ASSERT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Rioja Reserva"}));
    ASSERT_EQ(MainFrm->StatusBar1->SimpleText(), "2 of 4 wines");
    MainFrm->CellarViews->StatisticsActionExecute(nullptr);
    StartedProgram::ProcessEvents();
    TStatisticsFrm* statistics = MainFrm->CellarViews->Statistics();
    ASSERT_NE(statistics, nullptr);

    TWineDataModule& other = Other();
    for (const auto& [name, colour] : {std::pair{"Amarone", "Red"}, std::pair{"Muscadet", "White"}}) {
        TWineCls wine;
        wine.InitNew();
        wine.Wine = name;
        wine.Colour = colour;
        other.AddWine(wine);
        ASSERT_EQ(other.LastError, "");
    }
    ASSERT_TRUE(other.WinesCDS.Locate("WINE", "Barolo", loPartialKey));
    other.DeleteWine();
    ASSERT_TRUE(WaitFor([] { return MainFrm->StatusBar1->SimpleText() == "2 of 5 wines"; }))
        << MainFrm->StatusBar1->SimpleText();

    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Amarone", "Rioja Reserva"}));
    EXPECT_EQ(WineDataModule->TotalCount(), 5);
    EXPECT_TRUE(WaitFor([statistics] { return statistics->Statistics().Total == 5; }))
        << "the statistics follow as after a save here; they count " << statistics->Statistics().Total;
    EXPECT_EQ(statistics->Statistics().Shown, 2);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(SharedJournalServerTest, RefreshOnF5ReadsWhatAnotherProgramChanged) {
    WriteSetting("DisplaySupplierCheckBox", "Checked", "1");
    ASSERT_NO_FATAL_FAILURE(StartServed());
    ASSERT_NO_FATAL_FAILURE(GoTo("Cava"));
    Execute("UPDATE WINES SET SUPPLIER = 'The Wine Society' WHERE WINE = 'Barolo'");
    Execute("INSERT INTO WINES (ID, WINE, COLOUR) VALUES ('" + SeedId(9) + "', 'Gavi', 'White')");
    StartedProgram::ProcessEvents();
    ASSERT_EQ(GridValue("Barolo", "SUPPLIER"), "Majestic") << "another program posts no news";

    QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_F5);
    StartedProgram::ProcessEvents();

    EXPECT_EQ(GridValue("Barolo", "SUPPLIER"), "The Wine Society");
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Cava", "Chablis", "Gavi", "Rioja Reserva"}));
    EXPECT_EQ(CurrentName(), "Cava");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct DeletedCase {
    const char* name;
    int answer;
};
class DeletedElsewhereTest : public SharedJournalServerTest,
                             public ::testing::WithParamInterface<DeletedCase> {};

// Before: the save went nowhere and said the engine's words.
TEST_P(DeletedElsewhereTest, TheEditorsOkAsksAndYesAddsItBackWithItsId) {
    const DeletedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartServed());
    ASSERT_NO_FATAL_FAILURE(GoTo("Cava"));
    m_boxes.QueueAnswer(c.answer);
    const bool shown = RunWithEditor([] { MainFrm->EditBtn->click(); },
                                     [&](TfrmWine& editor) {
                                         Other();
                                         ASSERT_TRUE(m_other->WinesCDS.Locate("WINE", "Cava", loPartialKey));
                                         m_other->DeleteWine();
                                         editor.VintageEdit->SetText("2019");
                                         editor.OKBtn->click();
                                     });
    StartedProgram::ProcessEvents();

    ASSERT_TRUE(shown);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "This wine was deleted on another computer. Add it back?");
    const bool back = c.answer == mrYes;
    EXPECT_EQ(Query("SELECT VINTAGE FROM WINES WHERE ID = '" + SeedId(2) + "'"),
              back ? std::vector<std::string>{"2019"} : std::vector<std::string>{});
    const std::vector<std::string> names = GridNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Cava"), back ? 1 : 0);
    if (back) {
        EXPECT_EQ(CurrentName(), "Cava");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DeletedElsewhereTest,
                         ::testing::Values(DeletedCase{"Yes", mrYes}, DeletedCase{"No", mrNo}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ConflictCase {
    const char* name;
    bool takeServers;
    const char* supplier; ///< on the server after the save
};
class ConflictInEditorTest : public SharedJournalServerTest,
                             public ::testing::WithParamInterface<ConflictCase> {};

// The field both changed is asked about; the one only this user changed is saved either way.
TEST_P(ConflictInEditorTest, TheDialogAsksAboutTheFieldBothChanged) {
    const ConflictCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartServed());
    ASSERT_NO_FATAL_FAILURE(GoTo("Chablis"));
    std::vector<std::string> lines;
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TConflictDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        asked = true;
        for (QLabel* line : dialog->LineLabels)
            lines.push_back(line->text().toStdString());
        if (c.takeServers)
            dialog->TakeServersButtons[0]->click();
        dialog->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    poll.start(5);
    const bool shown =
        RunWithEditor([] { MainFrm->EditBtn->click(); },
                      [&](TfrmWine& editor) {
                          ChangeElsewhere("Chablis", [](TWineCls& w) { w.Supplier = "Theirs"; });
                          editor.SupplierEdit->SetText("Mine");
                          editor.VintageEdit->SetText("2020");
                          editor.OKBtn->click();
                      });
    StartedProgram::ProcessEvents();

    ASSERT_TRUE(shown);
    ASSERT_TRUE(asked);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Supplier: yours 'Mine', on the server 'Theirs' (changed by SYSDBA at ", 0), 0u)
        << lines[0];
    EXPECT_EQ(Query("SELECT SUPPLIER, VINTAGE FROM WINES WHERE WINE = 'Chablis'"),
              std::vector<std::string>{std::string(c.supplier) + "|2020"});
    EXPECT_EQ(GridValue("Chablis", "VINTAGE"), "2020");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes()[0].Text;
}

INSTANTIATE_TEST_SUITE_P(Choices, ConflictInEditorTest,
                         ::testing::Values(ConflictCase{"KeepMine", false, "Mine"},
                                           ConflictCase{"TakeTheServers", true, "Theirs"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancel in the conflict dialog saves nothing and gives the user's values back in the editor.
TEST_F(SharedJournalServerTest, ACancelledConflictOpensTheEditorAgainWithWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(StartServed());
    ASSERT_NO_FATAL_FAILURE(GoTo("Chablis"));
    std::vector<std::string> suppliersShown;
    int runs = 0;
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TConflictDlg*>(modal)) {
            asked = true;
            dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        auto* editor = dynamic_cast<TfrmWine*>(modal);
        if (!editor || !editor->IsModal() || editor->ModalResult() != mrNone)
            return;
        suppliersShown.push_back(editor->SupplierEdit->Text());
        if (++runs == 1) {
            ChangeElsewhere("Chablis", [](TWineCls& w) { w.Supplier = "Theirs"; });
            editor->SupplierEdit->SetText("Mine");
            editor->OKBtn->click();
        } else {
            editor->CancelBtn->click();
        }
    });
    poll.start(5);
    ModalDriver watchdog([](TForm&) {});
    MainFrm->EditBtn->click();
    poll.stop();
    StartedProgram::ProcessEvents();

    EXPECT_TRUE(asked);
    EXPECT_EQ(suppliersShown, (std::vector<std::string>{"Majestic", "Mine"}));
    EXPECT_EQ(Query("SELECT SUPPLIER FROM WINES WHERE WINE = 'Chablis'"), std::vector<std::string>{"Theirs"});
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "the user's own cancel needs no box";
}

// Holds the server still (SIGSTOP), as a network that went silent does, until the object ends.
class SilentServer {
public:
    SilentServer() : m_pid(std::atoi(FirstLineOf("KJ_UISERVER_PID_FILE").c_str())) {}
    ~SilentServer() { Answer(); }
    bool Known() const { return m_pid > 0; }
    void Silence() {
        if (Known() && ::kill(m_pid, SIGSTOP) == 0)
            m_stopped = true;
    }
    void Answer() {
        if (m_stopped)
            ::kill(m_pid, SIGCONT);
        m_stopped = false;
    }

private:
    pid_t m_pid;
    bool m_stopped = false;
};

// Before: the window said the engine's words, dropped the user's change and could not save the
// wine again until restarted.
TEST_F(SharedJournalServerTest, ASilentServerKeepsTheEditorsValuesAndTheNextOkReconnectsAndSaves) {
    SilentServer server;
    if (!server.Known())
        GTEST_SKIP() << "the server's process is not known (KJ_UISERVER_PID_FILE)";
    ASSERT_NO_FATAL_FAILURE(StartServed(std::chrono::milliseconds(1500)));
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));

    // One editor, shown twice: the first OK meets the silent server, the second one saves.
    std::vector<std::string> vintagesShown;
    int runs = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = dynamic_cast<TfrmWine*>(QApplication::activeModalWidget());
        if (!editor || !editor->IsModal() || editor->ModalResult() != mrNone)
            return;
        vintagesShown.push_back(editor->VintageEdit->Text());
        if (++runs == 1) {
            editor->VintageEdit->SetText("2016");
            server.Silence();
        } else {
            server.Answer();
        }
        editor->OKBtn->click();
    });
    poll.start(5);
    ModalDriver watchdog([](TForm&) {});
    MainFrm->EditBtn->click();
    poll.stop();
    server.Answer();
    StartedProgram::ProcessEvents();

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(vintagesShown, (std::vector<std::string>{"", "2016"})) << "the editor kept what was typed";
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string said = m_boxes.Boxes()[0].Text;
    EXPECT_EQ(said.rfind("Edit Wine. The journal server 'localhost' cannot be reached: ", 0), 0u) << said;
    EXPECT_NE(said.find("your change was not saved."), std::string::npos) << said;
    EXPECT_EQ(said.find("deadlock"), std::string::npos) << said;
    EXPECT_FALSE(WineDataModule->ServerLost());
    EXPECT_EQ(Query("SELECT VINTAGE FROM WINES WHERE WINE = 'Barolo'"), std::vector<std::string>{"2016"});
    EXPECT_EQ(GridValue("Barolo", "VINTAGE"), "2016");
}

// The listener's news of a lost server: the status bar says so, and F5 attaches again.
TEST_F(SharedJournalServerTest, ALostServerIsSaidInTheStatusBarAndF5AttachesAgain) {
    SilentServer server;
    if (!server.Known())
        GTEST_SKIP() << "the server's process is not known (KJ_UISERVER_PID_FILE)";
    ASSERT_NO_FATAL_FAILURE(StartServed(std::chrono::milliseconds(1500)));
    server.Silence();
    // As the listener calls when its connection goes.
    MainFrm->JournalReceiver->Notifier()();
    EXPECT_TRUE(WaitFor([] { return WineDataModule->ServerLost(); }));
    StartedProgram::ProcessEvents();
    EXPECT_EQ(News(),
              "The journal server is not answering: other computers' changes show once it is back (F5).");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "nothing was being saved";

    server.Answer();
    Execute("UPDATE WINES SET SUPPLIER = 'Back Again' WHERE WINE = 'Cava'");
    QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_F5);
    StartedProgram::ProcessEvents();
    EXPECT_FALSE(WineDataModule->ServerLost());
    EXPECT_EQ(News(), "");
    EXPECT_EQ(Cds().Locate("SUPPLIER", "Back Again", loPartialKey), true);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes()[0].Text);
}

} // namespace
