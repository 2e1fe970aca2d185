// Closing the wine editor, and the geometry and settings it leaves behind.

#include "WineFrmFixture.h"

namespace {

// --- closing the dialog ---------------------------------------------------------------------------

struct CloseCase {
    const char* name;
    std::function<void(TfrmWine&)> close;
    int result;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmCloseTest : public WineFrmTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WineFrmCloseTest, OnlyOkHandsTheValuesBackAndEveryWaySavesTheGeometry) {
    const CloseCase& c = GetParam();
    TWineCls wine = FullWine();
    int width = 0;
    const int result = RunCommand(wine, [&](TfrmWine& d) {
        d.SetBounds(40, 50, 610, 640);
        width = d.Width();
        d.WineEdit->SetText("Typed");
        c.close(d);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(wine.Wine, c.result == mrOk ? "Typed" : "Chateau Margaux");
    EXPECT_EQ(IniInt("frmWine_1", "Width"), width);
    EXPECT_EQ(IniInt("frmWine", "Width"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WineFrmCloseTest,
    ::testing::Values(
        CloseCase{"OkButton", [](TfrmWine& d) { d.OKBtn->click(); }, mrOk},
        CloseCase{"EnterInWineEdit", [](TfrmWine& d) { QTest::keyClick(d.WineEdit, Qt::Key_Return); }, mrOk},
        CloseCase{"EnterInPriceEdit", [](TfrmWine& d) { QTest::keyClick(d.PriceEdit, Qt::Key_Return); },
                  mrOk},
        CloseCase{"CancelButton", [](TfrmWine& d) { d.CancelBtn->click(); }, mrCancel},
        CloseCase{"EscInVintageEdit", [](TfrmWine& d) { QTest::keyClick(d.VintageEdit, Qt::Key_Escape); },
                  mrCancel},
        CloseCase{"CloseBox", [](TfrmWine& d) { d.QWidget::close(); }, mrCancel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineFrmTest, EnterInTheNotesMakesANewLine) {
    TWineCls wine = FullWine();
    const int result = RunCommand(wine, [](TfrmWine& d) {
        d.NotesMemo->SetText("ab");
        QTextCursor cursor = d.NotesMemo->textCursor();
        cursor.setPosition(1);
        d.NotesMemo->setTextCursor(cursor);
        QTest::keyClick(d.NotesMemo, Qt::Key_Return);
        EXPECT_EQ(d.ModalResult(), mrNone) << "Enter closed the dialog";
        d.OKBtn->click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(wine.Notes, "a\nb");
}

// --- geometry -------------------------------------------------------------------------------------

TEST_F(WineFrmTest, CommandDialogsKeepTheirGeometryUnderTheirOwnSection) {
    TWineCls wine = FullWine();
    RunCommand(wine, [](TfrmWine& d) {
        d.SetBounds(70, 80, 640, 700);
        d.CancelBtn->click();
    });
    EXPECT_EQ(IniInt("frmWine_1", "Left"), 70);
    EXPECT_EQ(IniInt("frmWine_1", "Top"), 80);
    EXPECT_EQ(IniInt("frmWine_1", "Width"), 640);
    EXPECT_EQ(IniInt("frmWine_1", "Height"), 700);
    EXPECT_EQ(IniInt("frmWine_1", "InitMax"), 0);

    // The next dialog comes up where the last one was left, its buttons centred on that width.
    auto next = std::make_unique<TfrmWine>();
    EXPECT_EQ(next->Name(), "frmWine_1");
    EXPECT_EQ(next->Left(), 70);
    EXPECT_EQ(next->Top(), 80);
    EXPECT_EQ(next->Width(), 640);
    EXPECT_EQ(next->Height(), 700);
    EXPECT_EQ(next->OKBtn->Left(), 235);
    EXPECT_EQ(next->CancelBtn->Left(), 330);
    next.reset();

    // Only the start-up instance writes its own section, when it goes; never shown, it has no
    // outer size or place of its own to write.
    EXPECT_EQ(IniInt("frmWine", "Width"), -1);
    m_startup.reset();
    EXPECT_EQ(IniText("frmWine"), "Top=-1 Left=-1 Width=-1 Height=-1 InitMax=0");
    EXPECT_EQ(IniInt("frmWine_1", "Width"), 640);
}

struct UnshownCase {
    const char* name;
    const char* stored; ///< the section before, as "key=value" lines; "" for none
    const char* after;  ///< the section after an editor came and went unseen
};

void PrintTo(const UnshownCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmUnshownTest : public WineFrmTest, public ::testing::WithParamInterface<UnshownCase> {};

TEST_P(WineFrmUnshownTest, AnEditorNeverShownWritesBackWhatItWasGiven) {
    const UnshownCase& c = GetParam();
    if (*c.stored) {
        TIniFile ini(TFrmSettings::FileName());
        for (const QString& line : QString(c.stored).split(' ')) {
            const QStringList kv = line.split('=');
            ini.WriteString("frmWine_1", kv[0].toStdString(), kv[1].toStdString());
        }
    }
    // As an Edit command whose reading of the row fails: made and freed, never shown.
    std::make_unique<TfrmWine>().reset();
    EXPECT_EQ(IniText("frmWine_1"), c.after);

    // So the next editor opens where it was left, or at its design size where the system puts it.
    auto next = std::make_unique<TfrmWine>();
    if (!*c.stored) {
        EXPECT_EQ(next->ClientWidth(), 557);
        EXPECT_EQ(next->ClientHeight(), 585);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, WineFrmUnshownTest,
    ::testing::Values(UnshownCase{"NoSection", "", "Top=-1 Left=-1 Width=-1 Height=-1 InitMax=0"},
                      UnshownCase{"Stored", "Top=80 Left=70 Width=640 Height=700 InitMax=1",
                                  "Top=80 Left=70 Width=640 Height=700 InitMax=1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineFrmTest, SettingsThatCannotBeWrittenAreReportedOnceAndTheDialogGoes) {
    fs::create_directory(TFrmSettings::FileName()); // a folder where the file should be
    auto dialog = std::make_unique<TfrmWine>();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    dialog.reset();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Unable to write to " + TFrmSettings::FileName());
    EXPECT_EQ(m_boxes.Boxes()[0].Type, mtError);
    EXPECT_EQ(UniqueComponentName("frmWine"), "frmWine_1"); // the dialog is gone, its name free

    // Once a run: the wine was saved, and a full disk is not made better by a box at every close.
    std::make_unique<TfrmWine>().reset();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(UniqueComponentName("frmWine"), "frmWine_1");
}

} // namespace
