// The grid's further columns (country, grape, tasting date, quality, the user's own fields) and the
// names of the own fields, chosen on the Settings page and kept between runs.

#include "ProgramFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Column.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/Edit.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/ini/IniFile.h"
#include "store/WineCls.h"
#include "ui/MainUnit.h"

#include <gtest/gtest.h>

namespace {

class ColumnsTest : public ProgramTest {
protected:
    void Start() { m_program = std::make_unique<StartedProgram>(); }
    void Restart() {
        m_program->Exit();
        m_program.reset();
        m_app.reset();
        NewApplication();
        Start();
    }
    static TCheckBox* Box(const char* field) {
        return MainFrm->findChild<TCheckBox*>(QString("Display%1CheckBox").arg(field));
    }
    static TEdit* LabelEdit(const char* field) {
        return MainFrm->findChild<TEdit*>(QString("%1LabelEdit").arg(field));
    }
    // Titles of the shown columns, left to right.
    static std::vector<std::string> ShownTitles() {
        std::vector<std::string> titles;
        auto& cols = MainFrm->WinesDBGrid->Columns();
        for (int i = 0; i < cols.Count(); ++i)
            if (cols[i].Visible())
                titles.push_back(cols[i].Title());
        return titles;
    }
    static std::string Stored(const std::string& section, const std::string& key) {
        return TIniFile(SettingsFile()).ReadString(section, key, "<missing>");
    }
    TMessageBoxRecorder m_boxes;
};

// Every field the table gives a grid place has a box: the designed ones in Display Columns, the
// cellar's under Cellar Columns, the others under More Columns, clear and with their columns hidden
// at the first run.
TEST_F(ColumnsTest, EveryGridFieldOfTheTableHasABoxAndTheFurtherOnesStartHidden) {
    Start();
    for (const TWineField* field : GridFields()) {
        if (field->GridOrder == 0)
            continue; // Wine always shows
        TCheckBox* box = Box(field->Name);
        ASSERT_NE(box, nullptr) << field->Name;
        EXPECT_FALSE(box->Checked()) << field->Name;
        const bool designed = box->parentWidget() == MainFrm->GroupBox2;
        if (!designed) {
            EXPECT_EQ(box->parentWidget(), field->Table == TWineTable::twCellar
                                               ? MainFrm->CellarColumnsGroupBox
                                               : MainFrm->MoreColumnsGroupBox)
                << field->Name;
            EXPECT_EQ(box->Caption(), field->GridTitle);
        }
    }
    EXPECT_EQ(MainFrm->WinesDBGrid->Columns().Count(), 9) << "the designed columns";
    EXPECT_EQ(ShownTitles(), std::vector<std::string>{"Wine"});
}

TEST_F(ColumnsTest, ChosenColumnsShowInTableOrderAndComeBackWithTheirWidths) {
    WineDbFile db({{.Wine = "Barolo", .Grape = "Nebbiolo", .More = {{"COUNTRY", "Italy"}}}});
    WriteSetting("DatabasePathEdit", "Text", db.Path());
    Start();
    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    Box("Grape")->SetChecked(true);
    Box("Country")->SetChecked(true);
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Wine", "Vineyard", "Country", "Grape"}));
    LabelEdit("Custom1")->SetText("Cellar slot");
    Box("Custom1")->SetChecked(true);
    EXPECT_EQ(Box("Custom1")->Caption(), "Cellar slot");
    EXPECT_EQ(ShownTitles().back(), "Cellar slot");
    auto& cols = MainFrm->WinesDBGrid->Columns();
    for (int i = 0; i < cols.Count(); ++i)
        if (cols[i].FieldName() == "COUNTRY")
            cols[i].SetWidth(91);
    Box("Grape")->SetChecked(false);

    Restart();

    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Wine", "Vineyard", "Country", "Cellar slot"}));
    EXPECT_TRUE(Box("Country")->Checked());
    EXPECT_FALSE(Box("Grape")->Checked());
    EXPECT_EQ(LabelEdit("Custom1")->Text(), "Cellar slot");
    auto& again = MainFrm->WinesDBGrid->Columns();
    for (int i = 0; i < again.Count(); ++i) {
        if (again[i].FieldName() == "COUNTRY") {
            EXPECT_EQ(again[i].Width(), 91);
        }
    }
    // The designed section keeps its designed keys; the further columns are kept by name.
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnCount"), "9");
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnWidth9"), "<missing>");
    EXPECT_EQ(Stored("WinesDBGridMoreColumns", "COUNTRY"), "91");
    EXPECT_EQ(Stored("WinesDBGridMoreColumns", "GRAPE"), "-1");
    EXPECT_EQ(Stored("Custom1LabelEdit", "Text"), "Cellar slot");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

} // namespace
