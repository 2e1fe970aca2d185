// A wine's memory in the windows, run as the user runs it over a real journal: Drink a Bottle's new
// tasting, Add Bottles from the grid, the keyboard and the editor's Cellar page, the editor's
// History page and the status bar's value.

#include "CommandsFixture.h"
#include "platform/core/DateTime.h"
#include "platform/forms/Button.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/RadioGroup.h"
#include "platform/forms/StatusBar.h"
#include "store/WineCls.h"
#include "ui/AddBottlesDlg.h"
#include "ui/TastingDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Drives the next dialog of kind `D` that a command runs modally; `drive` must end it.
template <class D> class DialogDriver {
public:
    explicit DialogDriver(std::function<void(D&)> drive) : m_drive(std::move(drive)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
                m_poll.stop();
                m_driven = true;
                m_drive(*dialog);
            }
        });
        m_poll.start(10);
    }
    bool Driven() const { return m_driven; }

private:
    std::function<void(D&)> m_drive;
    QTimer m_poll;
    bool m_driven = false;
};

std::vector<std::string> TreeRows(const QTreeWidget* tree) {
    std::vector<std::string> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        std::string row;
        for (int col = 0; col < tree->columnCount(); ++col)
            row += (col ? "|" : "") + tree->topLevelItem(i)->text(col).toStdString();
        rows.push_back(row);
    }
    return rows;
}

std::string Titles(const QTreeWidget* tree) {
    std::string titles;
    for (int col = 0; col < tree->columnCount(); ++col)
        titles += (col ? "|" : "") + tree->headerItem()->text(col).toStdString();
    return titles;
}

bool Fits(const QTreeWidget* tree) {
    return tree->header()->length() <= tree->viewport()->width();
}

// A day as the History page shows it.
std::string Shown(TDateTime day) {
    return TDateTimePicker::ToQDate(day).toString(ShortDateFormat()).toStdString();
}

class HistoryCommandsTest : public CommandsTest {
protected:
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        CommandsTest::TearDown();
    }
    void GoTo(const std::string& name) {
        const auto at = std::find(kAllNames.begin(), kAllNames.end(), name);
        ASSERT_NE(at, kAllNames.end());
        SelectGridRow(static_cast<int>(at - kAllNames.begin()));
        ASSERT_EQ(CurrentName(), name);
    }
    // Gives the wine `name` a count, a price and a tasting sheet through the data module, as an
    // edit would.
    void Give(const std::string& name, const std::string& bottles, const std::string& price,
              const std::string& nose = "", const std::string& value = "") {
        ASSERT_NO_FATAL_FAILURE(GoTo(name));
        TWineCls wine;
        WineDataModule->LoadWine(wine);
        wine.Bottles = bottles;
        wine.Price = price;
        wine.BottleValue = value;
        wine.Nose = nose;
        wine.Country = "Italy";
        wine.Rating = nose.empty() ? "" : "7";
        wine.TasteDate = nose.empty() ? 0 : EncodeDate(2024, 5, 1);
        WineDataModule->UpdateWine(wine);
        ASSERT_EQ(WineDataModule->LastError, "");
        MainFrm->ShowWineCount();
    }
    // Everything the journal keeps of the wine `name`: its bottles, latest tasting and history.
    static std::vector<std::string> Kept(const WineDbFile& db, const std::string& name) {
        std::vector<std::string> rows = db.Query(
            "SELECT CAST(C.BOTTLES AS VARCHAR(11)), W.TASTEDATE, W.RATING, W.NOSE, W.PURCHASED, W.PRICE, "
            "W.SUPPLIER FROM WINES W LEFT JOIN CELLAR C ON C.ID = W.ID WHERE W.WINE = '" +
            name + "'");
        for (const char* table : {"TASTINGS", "CELLAR_LOG"})
            for (const std::string& row : db.Query(std::string("SELECT * FROM ") + table))
                rows.push_back(std::string(table) + ": " + row);
        return rows;
    }
    static int Count(const WineDbFile& db, const std::string& table) {
        return static_cast<int>(db.Query("SELECT 1 FROM " + table).size());
    }
    // The History page of the current wine as the editor shows it, the editor then cancelled.
    struct HistoryShown {
        std::vector<std::string> Tastings, Movements;
        std::string Note;
        bool AddEnabled = false;
        std::string TastingTitles, MovementTitles;
        bool ColumnsFit = false; ///< every column shows without scrolling sideways
    };
    HistoryShown HistoryPage() {
        HistoryShown shown;
        RunWithEditor([] { MainFrm->EditBtn->click(); },
                      [&](TfrmWine& editor) {
                          editor.ShowPage(4);
                          shown = {TreeRows(editor.TastingsTree),
                                   TreeRows(editor.MovementsTree),
                                   editor.HistoryNoteLabel->Caption(),
                                   editor.AddTastingBtn->isEnabled(),
                                   Titles(editor.TastingsTree),
                                   Titles(editor.MovementsTree),
                                   Fits(editor.TastingsTree) && Fits(editor.MovementsTree)};
                          editor.CancelBtn->click();
                      });
        return shown;
    }
};

// Drink a Bottle opens a new tasting, empty but for the wine's own country and grape; Cancel keeps
// the journal as it was, OK keeps the earlier sheet as a tasting of its own beside the new one.
TEST_F(HistoryCommandsTest, DrinkABottleKeepsEveryTastingAndItsCancelWritesNothing) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(Give("Barolo", "2", "", "Tar"));
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    const std::vector<std::string> before = Kept(db, "Barolo");

    struct Drink {
        const char* name;
        bool ok;
        const char* nose;
        int tastings; ///< kept once it is done
        Qt::Key key;  ///< ends the editor: Esc, Enter, or none for its buttons
    };
    for (const Drink& drink :
         {Drink{"Esc", false, "Violets", 0, Qt::Key_Escape}, Drink{"OK", true, "Roses", 2, Qt::Key_unknown},
          Drink{"Enter", true, "Leather", 3, Qt::Key_Return}}) {
        SCOPED_TRACE(drink.name);
        struct {
            int page = -1, bottles = -1, rating = 0;
            std::string nose, country, focus;
            TDateTime tasted = 0;
        } seen;
        ASSERT_TRUE(RunWithEditor(
            [] { MainFrm->DrinkBottleAction->Execute(); },
            [&](TfrmWine& editor) {
                seen.page = editor.PageTabBar->currentIndex();
                seen.bottles = editor.findChild<QSpinBox*>("BottlesSpinEdit")->value();
                seen.rating = editor.RatingsRadioGroup->ItemIndex();
                seen.nose = editor.findChild<TEdit*>("NoseEdit")->Text();
                seen.country = editor.findChild<TComboBox*>("CountryComboBox")->Text();
                seen.tasted = editor.findChild<TDateTimePicker*>("TasteDateDateTimePicker")->Date();
                QWidget* focus = editor.focusWidget();
                if (focus && qobject_cast<QComboBox*>(focus->parentWidget()))
                    focus = focus->parentWidget();
                seen.focus = focus ? focus->objectName().toStdString() : "";
                editor.findChild<TEdit*>("NoseEdit")->SetText(drink.nose);
                if (drink.key != Qt::Key_unknown)
                    QTest::keyClick(editor.focusWidget(), drink.key);
                else
                    (drink.ok ? editor.OKBtn : editor.CancelBtn)->click();
            }));
        EXPECT_EQ(seen.page, 1) << "the Tasting page";
        EXPECT_EQ(seen.nose, "") << "an empty sheet";
        EXPECT_EQ(seen.rating, -1) << "no rating";
        EXPECT_EQ(seen.country, "Italy") << "the wine's own";
        EXPECT_EQ(seen.focus, "CountryComboBox") << "the page's first field, as every page";
        EXPECT_EQ(DateOf(seen.tasted), DateOf(Date()));
        if (!drink.ok) {
            EXPECT_EQ(Kept(db, "Barolo"), before);
            EXPECT_EQ(seen.bottles, 1);
            continue;
        }
        EXPECT_EQ(Count(db, "TASTINGS"), drink.tastings);
        EXPECT_EQ(db.Query("SELECT NOSE, COALESCE(RATING, '') FROM WINES WHERE WINE = 'Barolo'"),
                  std::vector<std::string>{std::string(drink.nose) + "|"})
            << "WINES shows the latest tasting, unrated";
    }
    // The last bottle went as the others; then there is none to drink.
    EXPECT_EQ(db.Query("SELECT CAST(BOTTLES AS VARCHAR(11)) FROM CELLAR"), std::vector<std::string>{"0"});
    MainFrm->DrinkBottleAction->Execute();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].Text.find("No bottle of Barolo"), std::string::npos);
    m_boxes.Clear();

    const HistoryShown shown = HistoryPage();
    const std::string today = Shown(Date()), first = Shown(EncodeDate(2024, 5, 1));
    // The last column: who entered the row, the journal's user (the embedded engine's SYSDBA).
    EXPECT_EQ(shown.Tastings,
              (std::vector<std::string>{today + "||||SYSDBA", today + "||||SYSDBA", first + "|7|||SYSDBA"}))
        << "newest first: the two bottles, then the sheet the wine had";
    ASSERT_GE(shown.Movements.size(), 2u);
    EXPECT_EQ(shown.Movements[0], today + "|-1|Drunk|||SYSDBA");
    EXPECT_EQ(shown.Movements[1], today + "|-1|Drunk|||SYSDBA");
    EXPECT_EQ(shown.Note, "What you change on this page is kept in the journal at once.");
    EXPECT_EQ(shown.TastingTitles, "Tasted|Rating|Note|Taster|By");
    EXPECT_EQ(shown.MovementTitles, "Date|Bottles|Kind|Price|Source|By");
    EXPECT_TRUE(shown.ColumnsFit);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Add Bottles from the grid's menu and from Ctrl+B: a purchase recorded with its date, price and
// source, the wine's purchase columns showing it, and the status bar's bottles and value following.
TEST_F(HistoryCommandsTest, AddBottlesRecordsAPurchaseAndTheStatusBarFollows) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(Give("Barolo", "2", "10"));
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "6 wines, 2 bottles, worth 20.00");
    struct Way {
        const char* name;
        std::function<void()> run;
        int count;
        const char* price;
        const char* status;
        bool byEnter; ///< the dialog ended with Enter in its last field, not with OK
    };
    const Way ways[] = {
        {"popup", [] { MainFrm->AddBottles1->Click(); }, 6, "12.50", "6 wines, 8 bottles, worth 100.00",
         false},
        {"Ctrl+B",
         [] {
             // From the grid, as the user comes back to it after the last purchase.
             MainFrm->activateWindow();
             StartedProgram::ProcessEvents();
             MainFrm->WinesDBGrid->setFocus();
             QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_B, Qt::ControlModifier);
         },
         1, "30", "6 wines, 9 bottles, worth 270.00", true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const size_t movements = db.Query("SELECT 1 FROM CELLAR_LOG").size();
        std::string title;
        DialogDriver<TAddBottlesDlg> driver([&](TAddBottlesDlg& dialog) {
            title = dialog.windowTitle().toStdString();
            EXPECT_EQ(dialog.CountSpinEdit->value(), 1);
            EXPECT_EQ(DateOf(dialog.DatePicker->Date()), DateOf(Date()));
            EXPECT_EQ(dialog.CountSpinEdit->minimum(), 1) << "no purchase of nothing";
            dialog.CountSpinEdit->setValue(way.count);
            dialog.PriceEdit->SetText(way.price);
            dialog.SourceComboBox->SetText("Vinothek");
            dialog.NoteEdit->SetText("for Christmas");
            if (way.byEnter)
                QTest::keyClick(dialog.NoteEdit, Qt::Key_Return);
            else
                dialog.Buttons->button(QDialogButtonBox::Ok)->click();
        });
        way.run();
        StartedProgram::ProcessEvents();
        ASSERT_TRUE(driver.Driven());
        EXPECT_EQ(title, "Add Bottles - Barolo");
        EXPECT_EQ(
            db.Query("SELECT MOVED, CAST(BOTTLES AS VARCHAR(11)), KIND, PRICE, SOURCE, NOTE FROM CELLAR_LOG "
                     "WHERE KIND = 'Bought' AND PRICE = '" +
                     std::string(way.price) + "'"),
            std::vector<std::string>{std::to_string(static_cast<int>(DateOf(Date()))) + "|" +
                                     std::to_string(way.count) + "|Bought|" + way.price +
                                     "|Vinothek|for Christmas"});
        EXPECT_GT(db.Query("SELECT 1 FROM CELLAR_LOG").size(), movements);
        EXPECT_EQ(db.Query("SELECT PRICE, SUPPLIER FROM WINES WHERE WINE = 'Barolo'"),
                  std::vector<std::string>{std::string(way.price) + "|Vinothek"});
        EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), way.status);
    }

    // Esc records nothing.
    const std::vector<std::string> kept = Kept(db, "Barolo");
    DialogDriver<TAddBottlesDlg> cancel(
        [](TAddBottlesDlg& dialog) { QTest::keyClick(dialog.CountSpinEdit, Qt::Key_Escape); });
    MainFrm->AddBottles1->Click();
    StartedProgram::ProcessEvents();
    ASSERT_TRUE(cancel.Driven());
    EXPECT_EQ(Kept(db, "Barolo"), kept);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The status bar's figures in the user's number format.
TEST_F(HistoryCommandsTest, TheStatusBarSaysTheValueInTheUsersNumberFormat) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(Give("Barolo", "1318", "", "", "17.79"));
    struct Case {
        QLocale locale;
        const char* status;
    };
    for (const Case& c :
         {Case{QLocale::c(), "6 wines, 1,318 bottles, worth 23,447.22"},
          Case{QLocale(QLocale::English, QLocale::UnitedStates), "6 wines, 1,318 bottles, worth 23,447.22"},
          Case{QLocale(QLocale::German, QLocale::Germany), "6 wines, 1.318 bottles, worth 23.447,22"}}) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        MainFrm->ShowWineCount();
        EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), c.status);
    }
    // A cellar whose bottles have no price or value says no worth.
    QLocale::setDefault(QLocale::c());
    ASSERT_NO_FATAL_FAILURE(Give("Barolo", "4", "", "", "ask the shop"));
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "6 wines, 4 bottles");
}

// The History page changes the journal at once: a tasting added, edited and deleted, a movement
// deleted after a question, and the editor's tasting and bottles follow; Cancel keeps what the
// page did, and the Cellar page's Add Bottles records at once too.
TEST_F(HistoryCommandsTest, TheHistoryPageKeepsItsChangesAtOnceAndTheEditorFollows) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(Give("Barolo", "3", "", "Tar"));
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    struct {
        std::vector<std::string> tastingsAfterAdd, tastingsAfterDelete, movementsAfterAdd;
        std::string nose, noseAfterDelete;
        int bottlesAfterAdd = -1, bottlesAfterDelete = -1, rating = -2;
        std::string tastingQuestion, movementQuestion;
    } seen;
    ASSERT_TRUE(RunWithEditor(
        [] { MainFrm->EditBtn->click(); },
        [&](TfrmWine& editor) {
            auto* bottles = editor.findChild<QSpinBox*>("BottlesSpinEdit");
            // A tasting of its own, newer than the sheet: the Tasting page shows it.
            editor.ShowPage(4);
            {
                DialogDriver<TTastingDlg> add([](TTastingDlg& dialog) {
                    EXPECT_EQ(dialog.windowTitle(), "Add Tasting");
                    qobject_cast<TDateTimePicker*>(dialog.Control("Tasted"))->SetDate(EncodeDate(2026, 6, 1));
                    qobject_cast<TComboBox*>(dialog.Control("Rating"))->SetText("9");
                    qobject_cast<TEdit*>(dialog.Control("Nose"))->SetText("Cherries");
                    qobject_cast<TMemo*>(dialog.Control("Notes"))->SetText("With Anna.\nSecond line.");
                    qobject_cast<TEdit*>(dialog.Control("Taster"))->SetText("Anna");
                    dialog.Buttons->button(QDialogButtonBox::Ok)->click();
                });
                editor.AddTastingBtn->click();
                EXPECT_TRUE(add.Driven());
            }
            seen.tastingsAfterAdd = TreeRows(editor.TastingsTree);
            seen.nose = editor.findChild<TEdit*>("NoseEdit")->Text();
            seen.rating = editor.RatingsRadioGroup->ItemIndex();
            // Deleting it asks; No keeps it, Yes deletes it and the sheet before it
            // shows again.
            editor.TastingsTree->setCurrentItem(editor.TastingsTree->topLevelItem(0));
            m_boxes.QueueAnswer(mrNo);
            editor.DeleteTastingBtn->click();
            EXPECT_EQ(editor.TastingsTree->topLevelItemCount(), 2);
            m_boxes.QueueAnswer(mrYes);
            editor.DeleteTastingBtn->click();
            seen.tastingsAfterDelete = TreeRows(editor.TastingsTree);
            seen.noseAfterDelete = editor.findChild<TEdit*>("NoseEdit")->Text();

            // Bottles bought on the Cellar page: recorded at once, the count shown
            // follows.
            editor.ShowPage(3);
            {
                DialogDriver<TAddBottlesDlg> buy([](TAddBottlesDlg& dialog) {
                    dialog.CountSpinEdit->setValue(4);
                    dialog.PriceEdit->SetText("20");
                    dialog.Buttons->button(QDialogButtonBox::Ok)->click();
                });
                editor.AddBottlesBtn->click();
                EXPECT_TRUE(buy.Driven());
            }
            seen.bottlesAfterAdd = bottles->value();
            editor.ShowPage(4);
            seen.movementsAfterAdd = TreeRows(editor.MovementsTree);
            // The purchase, the newest, deleted after the question: the count goes
            // back.
            editor.MovementsTree->setCurrentItem(editor.MovementsTree->topLevelItem(0));
            m_boxes.QueueAnswer(mrNo);
            editor.DeleteMovementBtn->click();
            EXPECT_EQ(bottles->value(), 7) << "No deletes nothing";
            m_boxes.QueueAnswer(mrYes);
            editor.DeleteMovementBtn->click();
            seen.bottlesAfterDelete = bottles->value();
            editor.CancelBtn->click();
        }));
    ASSERT_GE(m_boxes.Boxes().size(), 4u);
    EXPECT_EQ(m_boxes.Boxes()[0].Caption, "Confirm");
    EXPECT_NE(m_boxes.Boxes()[0].Text.find("Delete the tasting of "), std::string::npos);
    EXPECT_NE(m_boxes.Boxes()[2].Text.find("Delete the movement Bought +4"), std::string::npos)
        << m_boxes.Boxes()[2].Text;
    EXPECT_EQ(m_boxes.Boxes().size(), 4u) << "the questions only";

    const std::string june = Shown(EncodeDate(2026, 6, 1)), may = Shown(EncodeDate(2024, 5, 1));
    EXPECT_EQ(seen.tastingsAfterAdd,
              (std::vector<std::string>{june + "|9|With Anna.|Anna|SYSDBA", may + "|7|||SYSDBA"}));
    EXPECT_EQ(seen.nose, "Cherries") << "the Tasting page shows the latest tasting";
    EXPECT_EQ(seen.rating, 9);
    EXPECT_EQ(seen.tastingsAfterDelete, (std::vector<std::string>{may + "|7|||SYSDBA"}));
    EXPECT_EQ(seen.noseAfterDelete, "Tar");
    EXPECT_EQ(seen.bottlesAfterAdd, 7);
    ASSERT_FALSE(seen.movementsAfterAdd.empty());
    EXPECT_EQ(seen.movementsAfterAdd[0], Shown(Date()) + "|+4|Bought|20||SYSDBA");
    EXPECT_EQ(seen.bottlesAfterDelete, 3);
    // Kept though the editor was cancelled.
    EXPECT_EQ(db.Query("SELECT CAST(BOTTLES AS VARCHAR(11)) FROM CELLAR"), std::vector<std::string>{"3"});
    EXPECT_EQ(db.Query("SELECT NOSE FROM TASTINGS ORDER BY TASTED"), std::vector<std::string>{"Tar"});
    const std::string status = MainFrm->StatusBar1->SimpleText();
    EXPECT_EQ(status.rfind("6 wines, 3 bottles", 0), 0u) << status;
}

// A change the journal refuses (a count that would go below 0) says why under the command's name
// and leaves the history and the editor's count as they were.
TEST_F(HistoryCommandsTest, ARefusedChangeSaysWhyAndLeavesTheHistoryAsItWas) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(Give("Barolo", "3", ""));
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    ASSERT_TRUE(RunWithEditor([] { MainFrm->DrinkBottleAction->Execute(); },
                              [](TfrmWine& editor) { editor.OKBtn->click(); }));
    const std::vector<std::string> before = Kept(db, "Barolo");
    int bottles = -1;
    std::vector<std::string> movements;
    ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                              [&](TfrmWine& editor) {
                                  editor.ShowPage(4);
                                  // The three bottles counted at first, under the one drunk since.
                                  QTreeWidget* list = editor.MovementsTree;
                                  ASSERT_EQ(list->topLevelItemCount(), 2);
                                  list->setCurrentItem(list->topLevelItem(1));
                                  m_boxes.QueueAnswer(mrYes);
                                  editor.DeleteMovementBtn->click();
                                  bottles = editor.findChild<QSpinBox*>("BottlesSpinEdit")->value();
                                  movements = TreeRows(list);
                                  editor.CancelBtn->click();
                              }));
    ASSERT_EQ(m_boxes.Boxes().size(), 2u) << "the question, then why not";
    EXPECT_EQ(m_boxes.Boxes()[1].Text.rfind("Delete Movement. ", 0), 0u) << m_boxes.Boxes()[1].Text;
    EXPECT_EQ(bottles, 2);
    EXPECT_EQ(movements.size(), 2u);
    EXPECT_EQ(Kept(db, "Barolo"), before);
}

// Add Bottles opens at the size the user last gave it, and one too small for its texts opens at
// the size they need.
TEST_F(HistoryCommandsTest, AddBottlesOpensAtTheSizeLastGivenIt) {
    WineDbFile db(kCellar);
    Start(db);
    const auto open = [](const std::function<void(TAddBottlesDlg&)>& drive) {
        DialogDriver<TAddBottlesDlg> driver([&](TAddBottlesDlg& dialog) {
            drive(dialog);
            dialog.reject();
        });
        MainFrm->AddBottles1->Click();
        StartedProgram::ProcessEvents();
        EXPECT_TRUE(driver.Driven());
    };
    QSize given, seen, least;
    open([&](TAddBottlesDlg& dialog) {
        given = dialog.size() + QSize(120, 40);
        dialog.resize(given);
    });
    open([&](TAddBottlesDlg& dialog) { seen = dialog.size(); });
    EXPECT_EQ(seen, given);

    WriteSetting("AddBottlesDlg", "Width", "60");
    WriteSetting("AddBottlesDlg", "Height", "20");
    open([&](TAddBottlesDlg& dialog) {
        seen = dialog.size();
        least = dialog.minimumSizeHint();
    });
    EXPECT_GE(seen.width(), least.width());
    EXPECT_GE(seen.height(), least.height());
}

// A wine being added has no history yet: the page says so and offers nothing to change.
TEST_F(HistoryCommandsTest, ANewWineHasNoHistoryYet) {
    WineDbFile db(kCellar);
    Start(db);
    std::string note;
    std::vector<bool> enabled;
    ASSERT_TRUE(RunWithEditor(
        [] { MainFrm->AddBtn->click(); },
        [&](TfrmWine& editor) {
            editor.ShowPage(4);
            note = editor.HistoryNoteLabel->Caption();
            for (QWidget* w : std::initializer_list<QWidget*>{editor.AddTastingBtn, editor.EditTastingBtn,
                                                              editor.DeleteTastingBtn,
                                                              editor.DeleteMovementBtn, editor.AddBottlesBtn})
                enabled.push_back(w->isEnabled());
            EXPECT_EQ(editor.TastingsTree->topLevelItemCount() + editor.MovementsTree->topLevelItemCount(),
                      0);
            editor.CancelBtn->click();
        }));
    EXPECT_EQ(note.rfind("A new wine has no history yet", 0), 0u) << note;
    EXPECT_EQ(enabled, std::vector<bool>(5, false));
}

} // namespace
