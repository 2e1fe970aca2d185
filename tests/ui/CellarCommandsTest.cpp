// The cellar in the main window, run as the user runs it over a real journal: Drink a Bottle and
// its cancel, the drinking-window menu items with the status bar's bottles, and the editor's
// Cellar page.

#include "CommandsFixture.h"
#include "platform/core/DateTime.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/StatusBar.h"
#include "store/WineCls.h"
#include "ui/WineFilterDlg.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

class CellarCommandsTest : public CommandsTest {
protected:
    void GoTo(const std::string& name) {
        const auto at = std::find(kAllNames.begin(), kAllNames.end(), name);
        ASSERT_NE(at, kAllNames.end());
        SelectGridRow(static_cast<int>(at - kAllNames.begin()));
        ASSERT_EQ(CurrentName(), name);
    }
    // Gives the wine `name` its cellar values through the data module, as an edit would.
    void GiveCellar(const std::string& name, const std::string& bottles, const std::string& from,
                    const std::string& to) {
        ASSERT_NO_FATAL_FAILURE(GoTo(name));
        TWineCls wine;
        WineDataModule->LoadWine(wine);
        wine.Bottles = bottles;
        wine.DrinkFrom = from;
        wine.DrinkTo = to;
        wine.Location = "Rack B";
        WineDataModule->UpdateWine(wine);
        ASSERT_EQ(WineDataModule->LastError, "");
        MainFrm->ShowWineCount();
    }
    static std::vector<std::string> Stored(const WineDbFile& db, const std::string& name) {
        return db.Query("SELECT CAST(C.BOTTLES AS VARCHAR(11)), W.TASTEDATE FROM WINES W JOIN CELLAR C ON "
                        "C.ID = W.ID WHERE W.WINE = '" +
                        name + "'");
    }
};

TEST_F(CellarCommandsTest, DrinkABottleTakesOneOffOnOkAndNothingOnCancel) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "3", "2020", "2030"));
    const std::vector<std::string> before = Stored(db, "Barolo");
    ASSERT_EQ(before.size(), 1u);

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
        int page = -1, bottles = -1;
        TDateTime tasted = 0;
        ASSERT_TRUE(
            RunWithEditor([] { MainFrm->DrinkBottleAction->Execute(); },
                          [&](TfrmWine& editor) {
                              page = editor.PageTabBar->currentIndex();
                              bottles = editor.findChild<QSpinBox*>("BottlesSpinEdit")->value();
                              tasted = editor.findChild<TDateTimePicker*>("TasteDateDateTimePicker")->Date();
                              if (ok)
                                  editor.OKBtn->click();
                              else
                                  editor.CancelBtn->click();
                          }));
        EXPECT_EQ(page, 1) << "the Tasting page, for the note";
        EXPECT_EQ(bottles, 2);
        EXPECT_EQ(DateOf(tasted), DateOf(Date()));
        if (!ok) {
            EXPECT_EQ(Stored(db, "Barolo"), before);
        }
    }
    const std::vector<std::string> after = Stored(db, "Barolo");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], "2|" + std::to_string(static_cast<int>(DateOf(Date()))));
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "6 wines, 2 bottles");
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // A wine with no bottle left opens no editor and says why.
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Cava", "0", "", ""));
    ASSERT_NO_FATAL_FAILURE(GoTo("Cava"));
    MainFrm->DrinkBottleAction->Execute();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].Text.find("No bottle of Cava"), std::string::npos);
}

TEST_F(CellarCommandsTest, DrinkNowAndPastTheirWindowTickAndCountTheBottles) {
    WineDbFile db(kCellar);
    Start(db);
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    const std::string now = std::to_string(year), last = std::to_string(year - 1);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "3", now, ""));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Tavel", "12", "2010", last));
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "6 wines, 15 bottles");

    struct Case {
        TMenuItem* item;
        const char* status;
        bool now, past;
    };
    for (const Case& c : {Case{MainFrm->DrinkNow1, "1 of 6 wines, 3 bottles", true, false},
                          Case{MainFrm->PastTheirWindow1, "1 of 6 wines, 12 bottles", false, true},
                          Case{MainFrm->PastTheirWindow1, "6 wines, 15 bottles", false, false}}) {
        c.item->Click();
        EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), c.status);
        EXPECT_EQ(MainFrm->DrinkNow1->QtAction()->isChecked(), c.now);
        EXPECT_EQ(MainFrm->PastTheirWindow1->QtAction()->isChecked(), c.past);
    }
    // Beside the type filter, and ended with the others by Clear Filter.
    MainFrm->DrinkNow1->Click();
    MainFrm->Rose1->Click();
    EXPECT_EQ(MainFrm->WinesDBGrid->model()->rowCount(), 0);
    MainFrm->ClearFilter1->Click();
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "6 wines, 15 bottles");
    EXPECT_FALSE(MainFrm->DrinkNow1->QtAction()->isChecked());
}

TEST_F(CellarCommandsTest, TheEditorsCellarPageShowsAndSavesTheCellar) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GoTo("Chablis"));
    QStringList tabs;
    std::string note;
    ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                              [&](TfrmWine& editor) {
                                  for (int i = 0; i < editor.PageTabBar->count(); ++i)
                                      tabs << editor.PageTabBar->tabText(i);
                                  editor.ShowPage(3);
                                  note = editor.CellarNoteLabel->Caption();
                                  auto* bottles = editor.findChild<QSpinBox*>("BottlesSpinEdit");
                                  EXPECT_EQ(bottles->text(), " ") << "no count: blank";
                                  bottles->setValue(4);
                                  editor.findChild<TComboBox*>("LocationComboBox")->SetText("Cave");
                                  editor.findChild<TEdit*>("Drink_FromEdit")->SetText("2025");
                                  editor.OKBtn->click();
                              }));
    EXPECT_EQ(tabs, (QStringList{"Wine", "Tasting", "Own Fields", "Cellar", "History"}));
    EXPECT_EQ(note, "");
    EXPECT_EQ(db.Query("SELECT CAST(BOTTLES AS VARCHAR(11)), CAST(SIZE_ML AS VARCHAR(11)), LOCATION, "
                       "CAST(DRINK_FROM AS VARCHAR(6)) FROM CELLAR"),
              std::vector<std::string>{"4|750|Cave|2025"});
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "6 wines, 4 bottles");
}

// A read-only journal made before the cellar and the index on ID: the wines show, the cellar's
// commands are off, the status bar and the editor say why, and the log why saves read the table.
TEST_F(CellarCommandsTest, AReadOnlyJournalWithoutCellarSaysWhyAndOffersNone) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kj-cellar-ro-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Wines.fdb").string();
    {
        WineDbFile db(path);
        for (const SeedWine& wine : kCellar)
            db.Insert(wine);
        db.Execute("DROP TABLE CELLAR");
        db.Execute("DROP INDEX WINES_ID");
    }
    ASSERT_EQ(std::system(("gfix -mode read_only -user SYSDBA '" + path + "'").c_str()), 0);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    std::vector<std::string> logged;
    m_app->OnLog = [&logged](const std::string& line) { logged.push_back(line); };
    Start(path);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(
        logged[0].rfind("No index on WINES.ID could be added, so every save reads the whole table: ", 0), 0u)
        << logged[0];
    EXPECT_NE(logged[0].find("read-only"), std::string::npos) << logged[0];
    EXPECT_EQ(logged[0].find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(MainFrm->WinesDBGrid->model()->rowCount(), 6);
    const std::string status = MainFrm->StatusBar1->SimpleText();
    EXPECT_EQ(status.rfind("No cellar: ", 0), 0u) << status;
    EXPECT_NE(status.find("read-only"), std::string::npos) << status;
    EXPECT_FALSE(MainFrm->DrinkBottleAction->Enabled());
    EXPECT_FALSE(MainFrm->DrinkNow1->QtAction()->isEnabled());
    EXPECT_FALSE(MainFrm->PastTheirWindow1->QtAction()->isEnabled());

    std::string note;
    bool bottlesEnabled = true;
    ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                              [&](TfrmWine& editor) {
                                  note = editor.CellarNoteLabel->Caption();
                                  bottlesEnabled =
                                      editor.findChild<QSpinBox*>("BottlesSpinEdit")->isEnabled();
                                  editor.CancelBtn->click();
                              }));
    EXPECT_EQ(note.rfind("The journal keeps no cellar: ", 0), 0u) << note;
    EXPECT_FALSE(bottlesEnabled);
    m_program->Exit();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
}

// Undo Delete brings the wine back whole, its cellar row with it, current again; Ctrl+Z reaches it
// from the grid but leaves a text edit its own undo; a refusal reports as the other commands do.
TEST_F(CellarCommandsTest, UndoDeleteBringsTheWineBackWithItsCellarRow) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "3", "2020", "2030"));
    const char* const cellar =
        "SELECT W.ID, CAST(C.BOTTLES AS VARCHAR(11)), CAST(C.SIZE_ML AS VARCHAR(11)), "
        "C.LOCATION, CAST(C.DRINK_FROM AS VARCHAR(6)), CAST(C.DRINK_TO AS VARCHAR(6)), "
        "W.VINEYARD, W.NOTES FROM WINES W JOIN CELLAR C ON C.ID = W.ID";
    const std::vector<std::string> before = db.Query(cellar);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_FALSE(MainFrm->UndoDelete1->QtAction()->isEnabled()) << "nothing deleted yet";
    EXPECT_EQ(MainFrm->UndoDelete1->Caption(), "Undo Delete");

    for (const char* name : {"Cava", "Barolo"}) {
        ASSERT_NO_FATAL_FAILURE(GoTo(name));
        m_boxes.QueueAnswer(mrYes);
        QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_Delete);
    }
    EXPECT_EQ(StoredCount(db), 4u);
    EXPECT_TRUE(db.Query(cellar).empty());
    EXPECT_TRUE(MainFrm->UndoDelete1->QtAction()->isEnabled());

    // A text edit with the focus keeps Ctrl+Z for its own undo.
    const std::pair<QWidget*, std::function<std::string()>> edits[] = {
        {MainFrm->FindEdit, [] { return MainFrm->FindEdit->Text(); }},
        {MainFrm->WineNotesMemo, [] { return MainFrm->WineNotesMemo->Text(); }}};
    for (const auto& [edit, text] : edits) {
        SCOPED_TRACE(edit->objectName().toStdString());
        const std::string was = text();
        edit->setFocus();
        QTest::keyClicks(edit, "ta");
        ASSERT_NE(text(), was);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        StartedProgram::ProcessEvents();
        EXPECT_EQ(StoredCount(db), 4u) << "Ctrl+Z in a text edit undid a deletion";
        EXPECT_EQ(text(), was);
    }

    // Refused while a flag of the window's session says so: the command's message, the wine waits.
    db.Execute("CREATE EXCEPTION NOT_NOW 'not now'");
    db.Execute("CREATE TRIGGER WINES_NOT_NOW FOR WINES BEFORE INSERT AS BEGIN IF "
               "(RDB$GET_CONTEXT('USER_SESSION', 'REFUSE') = '1') THEN EXCEPTION NOT_NOW; END");
    auto refuse = [](const char* flag) {
        WineDataModule->WinesIBDatabase.Attachment().Execute(
            WineDataModule->WinesIBTransaction.Handle(),
            std::string("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_SESSION', "
                        "'REFUSE', '") +
                flag + "'); END");
    };
    refuse("1");
    m_boxes.Clear();
    MainFrm->UndoDelete1->Click();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text.rfind("Undo Delete. Error in Data from Wine (Applying Updates).", 0),
              0u)
        << m_boxes.Boxes()[0].Text;
    EXPECT_EQ(StoredCount(db), 4u);
    refuse("0");

    MainFrm->WinesDBGrid->setFocus();
    struct Undone {
        const char* name;
        const char* notes;
        const char* status;
        TMenuItem* filter; ///< chosen first
    };
    // Cava comes back under a filter that hides it: the list shows every wine again.
    for (const Undone& undone : {Undone{"Barolo", "Tar and roses.", "5 wines, 3 bottles", nullptr},
                                 Undone{"Cava", "Fine bubbles.", "6 wines, 3 bottles", MainFrm->Red1}}) {
        SCOPED_TRACE(undone.name);
        if (undone.filter)
            undone.filter->Click();
        QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_Z, Qt::ControlModifier);
        StartedProgram::ProcessEvents();
        EXPECT_EQ(CurrentName(), undone.name);
        const int row = CurrentGridRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(GridNames()[static_cast<size_t>(row)], undone.name) << "the grid shows it selected";
        EXPECT_EQ(MainFrm->WineNotesMemo->Text(), undone.notes);
        EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), undone.status);
    }
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_EQ(db.Query(cellar), before);
    EXPECT_FALSE(MainFrm->UndoDelete1->QtAction()->isEnabled());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "the refusal, nothing more";
}

// The status bar follows every command that changes what the list shows.
TEST_F(CellarCommandsTest, TheStatusBarIsCurrentAfterEveryCommand) {
    WineDbFile db(kCellar);
    Start(db);
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "3", std::to_string(year), ""));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Tavel", "12", "2010", std::to_string(year - 1)));
    auto editor = [this](bool adding, int bottles) {
        return [this, adding, bottles] {
            RunWithEditor([adding] { (adding ? MainFrm->AddBtn : MainFrm->EditBtn)->click(); },
                          [adding, bottles](TfrmWine& e) {
                              if (adding) {
                                  e.WineEdit->SetText("Merlot");
                                  e.ColourComboBox->SetText("Red");
                              }
                              e.findChild<QSpinBox*>("BottlesSpinEdit")->setValue(bottles);
                              e.OKBtn->click();
                          });
        };
    };
    auto filterDialog = [] {
        // The dialog runs modally: chosen and accepted once it is up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            if (auto* dialog = qobject_cast<TWineFilterDlg*>(QApplication::activeModalWidget())) {
                poll.stop();
                dialog->TypeBoxes[1]->setChecked(true); // Red
                dialog->accept();
            }
        });
        poll.start(10);
        MainFrm->FilterWines1->Click();
    };
    struct Step {
        const char* command;
        std::function<void()> run;
        const char* status;
    };
    const Step steps[] = {
        {"Add", editor(true, 2), "7 wines, 17 bottles"},
        {"Edit", editor(false, 5), "7 wines, 20 bottles"},
        {"Drink a Bottle",
         [this] {
             RunWithEditor([] { MainFrm->DrinkBottleAction->Execute(); },
                           [](TfrmWine& e) { e.OKBtn->click(); });
         },
         "7 wines, 19 bottles"},
        {"Delete",
         [this] {
             m_boxes.QueueAnswer(mrYes);
             MainFrm->DeleteBtn->click();
         },
         "6 wines, 15 bottles"},
        {"Undo Delete", [] { MainFrm->UndoDelete1->Click(); }, "7 wines, 19 bottles"},
        {"Filter By Type", [] { MainFrm->Red1->Click(); }, "3 of 7 wines, 7 bottles"},
        {"Filter By Type None", [] { MainFrm->None1->Click(); }, "7 wines, 19 bottles"},
        {"Find", [] { QTest::keyClicks(MainFrm->FindEdit, "tav"); }, "1 of 7 wines, 12 bottles"},
        {"Find cleared by Esc", [] { QTest::keyClick(MainFrm->FindEdit, Qt::Key_Escape); },
         "7 wines, 19 bottles"},
        {"Drink Now", [] { MainFrm->DrinkNow1->Click(); }, "2 of 7 wines, 7 bottles"},
        {"Past Their Window", [] { MainFrm->PastTheirWindow1->Click(); }, "1 of 7 wines, 12 bottles"},
        {"Clear Filter", [] { MainFrm->ClearFilter1->Click(); }, "7 wines, 19 bottles"},
        {"Filter...", filterDialog, "3 of 7 wines, 7 bottles"},
        {"Delete key",
         [this] {
             m_boxes.QueueAnswer(mrYes);
             QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_Delete);
         },
         "2 of 6 wines, 4 bottles"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        step.run();
        StartedProgram::ProcessEvents();
        EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), step.status);
    }
    EXPECT_EQ(m_boxes.Boxes().size(), 2u) << "the two questions only";
}

} // namespace
