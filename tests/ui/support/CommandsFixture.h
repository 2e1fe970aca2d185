#pragma once

// The main window over a real wine database, for tests that run its commands as the user runs
// them: a small cellar and the window on it.

#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/Shell.h"
#include "platform/forms/SpeedButton.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Ordered by name, byte for byte: Barolo, Cava, Chablis, Tavel, Zinfandel, chablis.
const std::vector<SeedWine> kCellar = {
    {.Wine = "Zinfandel", .Colour = "Red", .Vineyard = "Ridge", .Notes = "Jammy."},
    {.Wine = "Chablis", .Colour = "White", .Vineyard = "Laroche", .Notes = "Crisp and mineral."},
    {.Wine = "Barolo", .Colour = "Red", .Vineyard = "Fontana", .Notes = "Tar and roses."},
    {.Wine = "Cava", .Colour = "Sparkling", .Vineyard = "Codorniu", .Notes = "Fine bubbles."},
    {.Wine = "Tavel", .Colour = "Rose", .Vineyard = "Aqueria", .Notes = "Strawberry."},
    {.Wine = "chablis", .Colour = "White", .Vineyard = "La Chablisienne", .Notes = "Lean."},
};
const std::vector<std::string> kAllNames = {"Barolo", "Cava", "Chablis", "Tavel", "Zinfandel", "chablis"};

// Parameterised cases print as their names.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The database refuses this vintage, so a save gets as far as applying and fails there.
const char* const kRefuseBadVintage =
    "ALTER TABLE WINES ADD CONSTRAINT NO_BAD CHECK (VINTAGE IS NULL OR VINTAGE <> 'BAD')";

class CommandsTest : public ProgramTest {
protected:
    // Starts on the Wines page over `path`, as a user who has been here before.
    void Start(const std::string& path) {
        WriteSetting("MainPageControl", "ActivePageIndex", "0");
        ProgramTest::Start(path);
    }
    void Start(const WineDbFile& db) { Start(db.Path()); }

    TClientDataSet& Cds() { return WineDataModule->WinesCDS; }
    std::string CurrentName() { return Trim(Cds().FieldByName("Wine")->AsString()); }
    int CurrentGridRow() { return MainFrm->WinesDBGrid->currentIndex().row(); }
    void SelectGridRow(int row) {
        MainFrm->WinesDBGrid->setCurrentIndex(MainFrm->WinesDBGrid->model()->index(row, 0));
        StartedProgram::ProcessEvents();
    }
    static size_t StoredCount(const WineDbFile& db) { return db.Query("SELECT ID FROM WINES").size(); }
    static std::vector<std::string> StoredRows(const WineDbFile& db) {
        return db.Query("SELECT ID, WINE, VINEYARD, COLOUR, VINTAGE, NOTES FROM WINES ORDER BY ID");
    }

    // Runs a command that opens the wine editor; `drive` gets the editor while it is shown and
    // must end it. Returns whether an editor came up.
    bool RunWithEditor(const std::function<void()>& command, const std::function<void(TfrmWine&)>& drive) {
        ModalDriver driver([&](TForm& form) {
            auto* editor = dynamic_cast<TfrmWine*>(&form);
            if (!editor) {
                ADD_FAILURE() << "a modal window other than the editor came up";
                form.Close();
                return;
            }
            EXPECT_EQ(editor->Name(), "frmWine_1") << "the start-up editor still holds frmWine";
            drive(*editor);
        });
        command();
        StartedProgram::ProcessEvents();
        EXPECT_FALSE(driver.TimedOut()) << "the editor had to be closed by the watchdog";
        int editors = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            editors += dynamic_cast<TfrmWine*>(widget) ? 1 : 0;
        EXPECT_EQ(editors, 1) << "the command releases its editor; only the start-up one lives on";
        return driver.Driven();
    }

    TMessageBoxRecorder m_boxes;
};
