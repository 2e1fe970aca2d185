// The list as a wine lover narrows it: a click on a column title sorts, the find box narrows as one
// types, the wine filter combines with the type filter, and the status bar tells how many show.

#include "CommandsFixture.h"
#include "platform/forms/StatusBar.h"
#include "platform/ini/IniFile.h"
#include "ui/WineFilterDlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>

namespace {

class FindSortTest : public CommandsTest {
protected:
    /// Clicks the title of the column of `field` as the user does.
    static void ClickTitle(const char* field) {
        TDBGrid* grid = MainFrm->WinesDBGrid;
        QHeaderView* titles = grid->horizontalHeader();
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            if (!SameText(grid->Columns().Logical(i).FieldName(), field))
                continue;
            const QPoint at(titles->sectionViewportPosition(i) + titles->sectionSize(i) / 2,
                            titles->height() / 2);
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
            StartedProgram::ProcessEvents();
            return;
        }
        ADD_FAILURE() << "no column shows " << field;
    }
    static std::string Status() { return MainFrm->StatusBar1->SimpleText(); }
    static std::string Stored(const char* key) {
        return TIniFile(SettingsFile()).ReadString("WinesDBGrid", key, "<missing>");
    }
};

TEST_F(FindSortTest, TitleClicksSortUpDownAndBackKeepingTheCurrentWineAndTheChoiceLasts) {
    WineDbFile db(kCellar);
    WriteSetting("DisplayVineyardCheckBox", "Checked", "1");
    Start(db);
    ASSERT_EQ(CurrentName(), "Barolo");
    QHeaderView* titles = MainFrm->WinesDBGrid->horizontalHeader();

    // Vineyards without regard to case: Aqueria, Codorniu, Fontana, La Chablisienne, Laroche, Ridge.
    const std::vector<std::string> byVineyard = {"Tavel",   "Cava",    "Barolo",
                                                 "chablis", "Chablis", "Zinfandel"};
    ClickTitle("VINEYARD");
    EXPECT_EQ(GridNames(), byVineyard);
    EXPECT_EQ(CurrentName(), "Barolo");
    EXPECT_EQ(CurrentGridRow(), 2);
    EXPECT_TRUE(titles->isSortIndicatorShown());
    EXPECT_EQ(titles->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickTitle("VINEYARD");
    EXPECT_EQ(GridNames(), std::vector<std::string>(byVineyard.rbegin(), byVineyard.rend()));
    EXPECT_EQ(titles->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(CurrentName(), "Barolo");

    ClickTitle("VINEYARD");
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_FALSE(titles->isSortIndicatorShown());

    // "Wine": ascending is the order by name, descending its reverse.
    ClickTitle("WINE");
    EXPECT_EQ(GridNames(), kAllNames);
    ClickTitle("WINE");
    EXPECT_EQ(GridNames(), std::vector<std::string>(kAllNames.rbegin(), kAllNames.rend()));

    ClickTitle("VINEYARD");
    m_program->Exit();
    EXPECT_EQ(Stored("SortColumn"), "VINEYARD");
    EXPECT_EQ(Stored("SortOrder"), "Ascending");

    NewApplication();
    Start(db);
    EXPECT_EQ(GridNames(), byVineyard);
    EXPECT_TRUE(MainFrm->WinesDBGrid->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(FindSortTest, AMissingOrUnknownStoredOrderReadsAsTheOrderByName) {
    WineDbFile db(kCellar);
    for (const auto& [column, order] : std::vector<std::pair<const char*, const char*>>{
             {"NOSUCHCOLUMN", "Ascending"}, {"VINEYARD", "Sideways"}, {"", ""}}) {
        WriteSetting("WinesDBGrid", "SortColumn", column);
        WriteSetting("WinesDBGrid", "SortOrder", order);
        if (m_program) {
            m_program->Exit();
            NewApplication();
        }
        Start(db);
        EXPECT_EQ(GridNames(), kAllNames) << column << " " << order;
    }
}

TEST_F(FindSortTest, TheFindBoxNarrowsAsOneTypesAndEscBringsEveryWineBack) {
    WineDbFile db(kCellar);
    Start(db);
    TEdit* find = MainFrm->FindEdit;
    // Between the last button (Add Bottles) and the quick search, growing with the window.
    EXPECT_EQ(find->x(), MainFrm->AddBottlesBtn->x() + MainFrm->AddBottlesBtn->width() + 6);
    EXPECT_EQ(find->y(), MainFrm->QuickSearchEdit->y());
    EXPECT_EQ(MainFrm->QuickSearchEdit->x() - (find->x() + find->width()), 6);
    const int width = find->width();
    MainFrm->SetWidth(MainFrm->Width() + 100);
    StartedProgram::ProcessEvents();
    EXPECT_EQ(find->width(), width + 100);
    EXPECT_EQ(MainFrm->QuickSearchEdit->x() - (find->x() + find->width()), 6);
    // The idle window readies the texts before the first letter.
    for (int waited = 0; waited < 5000 && !WineDataModule->FindReady(); waited += 20)
        QTest::qWait(20);
    EXPECT_TRUE(WineDataModule->FindReady());

    QTest::keyClick(MainFrm, Qt::Key_F, Qt::ControlModifier);
    StartedProgram::ProcessEvents();
    EXPECT_TRUE(find->hasFocus());

    const std::pair<const char*, std::vector<std::string>> steps[] = {
        {"c", {"Cava", "Chablis", "chablis"}}, // names, vineyards and notes alike
        {"ch", {"Chablis", "chablis"}},
        {"ch crisp", {"Chablis"}}, // every word, one in the name, one in the notes
    };
    for (const auto& [text, names] : steps) {
        find->SetText(text);
        StartedProgram::ProcessEvents();
        EXPECT_EQ(GridNames(), names) << text;
    }
    EXPECT_EQ(Status(), "1 of 6 wines");
    EXPECT_EQ(CurrentName(), "Chablis");

    QTest::keyClick(find, Qt::Key_Escape);
    StartedProgram::ProcessEvents();
    EXPECT_EQ(find->Text(), "");
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(CurrentName(), "Chablis") << "the current wine stays current as the list widens";
}

TEST_F(FindSortTest, TheWineFilterCombinesWithTheTypeFilterAndClearFilterEndsAll) {
    std::vector<SeedWine> wines = kCellar;
    wines[0].Price = "$12.50";    // Zinfandel, red
    wines[2].Price = "40,00 EUR"; // Barolo, red
    wines[1].Price = "9";         // Chablis, white
    wines[2].TasteDate = 45000;
    WineDbFile db(wines);
    Start(db);

    MainFrm->Red1->Click();
    StartedProgram::ProcessEvents();
    const std::vector<std::string> redAlone = GridNames();
    EXPECT_EQ(redAlone, (std::vector<std::string>{"Barolo", "Zinfandel"}));

    TWineFilter cheap;
    cheap.PriceTo = 20;
    WineDataModule->SetWineFilter(cheap);
    EXPECT_EQ(GridNames(), std::vector<std::string>{"Zinfandel"});
    MainFrm->None1->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Chablis", "Zinfandel"}));

    TWineFilter untasted;
    untasted.NeverTasted = true;
    untasted.Types = {"Red", "White"};
    WineDataModule->SetWineFilter(untasted);
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Chablis", "Zinfandel", "chablis"}));
    MainFrm->FindEdit->SetText("la");
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Chablis", "chablis"}));
    MainFrm->ShowWineCount();
    EXPECT_EQ(Status(), "2 of 6 wines");

    MainFrm->ClearFilter1->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_EQ(MainFrm->FindEdit->Text(), "");
    EXPECT_EQ(Status(), "");
    // The type filter alone shows what it showed before.
    MainFrm->Red1->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), redAlone);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FindSortTest, TheFilterDialogOffersTheJournalsValuesAndReadsItsControls) {
    TWineFilter start;
    start.Countries = {"Italy"};
    start.VintageFrom = 2015;
    TWineFilterDlg dialog(nullptr, {{"France", "Italy"}, {"Merlot"}, {}}, start);
    EXPECT_EQ(dialog.CountryList->count(), 2);
    EXPECT_EQ(dialog.CountryList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.VintageFrom->text(), "2015");

    dialog.TypeBoxes[1]->setChecked(true);
    dialog.VintageTo->setText("2018");
    dialog.RatingFrom->setText("8");
    dialog.NeverTastedBox->setChecked(true);
    const TWineFilter f = dialog.Filter();
    EXPECT_EQ(f.Types, std::vector<std::string>{"Red"});
    EXPECT_EQ(f.Countries, std::vector<std::string>{"Italy"});
    EXPECT_EQ(f.VintageFrom, 2015);
    EXPECT_EQ(f.VintageTo, 2018);
    EXPECT_EQ(f.RatingFrom, 8);
    EXPECT_FALSE(f.PriceFrom.has_value());
    EXPECT_TRUE(f.NeverTasted);
    EXPECT_FALSE(f.PurchasedFrom.has_value());
}

} // namespace
