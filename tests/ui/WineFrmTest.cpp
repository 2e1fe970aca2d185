#include "ui/WineFrm.h"

#include "ModalDriver.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/OpenPictureDialog.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "platform/forms/RadioGroup.h"
#include "platform/forms/SpeedButton.h"
#include "platform/forms/TabSheet.h"
#include "platform/ini/IniFile.h"
#include "settings/FrmSettings.h"
#include "store/WineCls.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr double kDesignTimeOfDay = (15 * 3600 + 7 * 60 + 17) / 86400.0;

// Each case starts without a settings file and with the program's start-up editor alive, so the
// dialogs a case makes are named "frmWine_1" as those of the Add and Edit commands are.
class WineFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveIni();
        ImageFileName.clear();
        m_startup = std::make_unique<TfrmWine>();
    }

    void TearDown() override {
        m_startup.reset();
        TOpenPictureDialog::SetExecuteHook({});
        RemoveIni();
    }

    static void RemoveIni() {
        std::error_code ec;
        fs::remove_all(TFrmSettings::FileName(), ec);
    }

    static int IniInt(const std::string& section, const std::string& key) {
        return TIniFile(TFrmSettings::FileName()).ReadInteger(section, key, -1);
    }

    /// The geometry keys of `section` as "Top=.. Left=.. Width=.. Height=.. InitMax=..".
    static std::string IniText(const std::string& section) {
        TIniFile ini(TFrmSettings::FileName());
        std::string text;
        for (const char* key : {"Top", "Left", "Width", "Height", "InitMax"})
            text += (text.empty() ? "" : " ") + std::string(key) + "=" + ini.ReadString(section, key, "?");
        return text;
    }

    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    std::string WriteJpeg(const char* name, int width, int height, QColor colour) const {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), "JPG", 95));
        return Path(name);
    }

    std::string WriteFile(const char* name, const QByteArray& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }

    static TWineCls FullWine() {
        TWineCls wine;
        wine.ID = "{0C3A9A5E-6B1D-4F3E-9A51-2B7C8D9E0F12}";
        wine.Wine = "Chateau Margaux";
        wine.Vineyard = "Margaux";
        wine.Region = "Bordeaux";
        wine.Supplier = "Cellar Door";
        wine.Colour = "Red";
        wine.Purchased = EncodeDate(2019, 3, 14);
        wine.Price = "120.50";
        wine.Vintage = "2015";
        wine.Notes = "Blackcurrant,\r\ncedar.";
        wine.Rating = "9";
        wine.Grape = "Cabernet Sauvignon";
        wine.TasteDate = EncodeDate(2020, 1, 2);
        return wine;
    }

    // Runs the dialog modally; `drive` runs once it is up and must end it.
    static int RunModal(TfrmWine& dialog, const std::function<void(TfrmWine&)>& drive) {
        return ::RunModal(dialog, [&](TForm&) { drive(dialog); }).result;
    }

    // What the Add and Edit commands do with a dialog: load, run, read back only after OK, free.
    int RunCommand(TWineCls& wine, const std::function<void(TfrmWine&)>& drive) {
        auto dialog = std::make_unique<TfrmWine>();
        EXPECT_EQ(dialog->Name(), "frmWine_1");
        dialog->LoadFromWine(wine);
        const int result = RunModal(*dialog, drive);
        if (result == mrOk)
            dialog->SaveToWine(wine);
        return result;
    }

    TMessageBoxRecorder m_boxes;
    int m_argc = 1;
    char m_arg0[16] = "ui_winefrmtest";
    char* m_argv[2] = {m_arg0, nullptr};
    TApplication m_application{m_argc, m_argv};
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmWine> m_startup;
};

// --- the dialog as designed ---------------------------------------------------------------------

TEST_F(WineFrmTest, FreshDialogHoldsTheDesignValues) {
    EXPECT_EQ(m_startup->Name(), "frmWine");
    TfrmWine& d = *m_startup;
    EXPECT_EQ(d.Caption(), "Wine");
    EXPECT_EQ(d.ClientWidth(), 557);
    EXPECT_EQ(d.ClientHeight(), 585);
    EXPECT_EQ(d.BorderStyle(), TFormBorderStyle::bsSizeable);
    EXPECT_EQ(d.Font().Name(), "Tahoma");
    EXPECT_EQ(d.Font().Size(), 8);

    for (TEdit* edit : {d.WineEdit, d.VineyardEdit, d.RegionEdit, d.SupplierEdit, d.PriceEdit, d.VintageEdit})
        EXPECT_EQ(edit->Text(), edit->Name);
    EXPECT_EQ(d.ColourComboBox->Text(), "ColourComboBox");
    EXPECT_EQ(d.ColourComboBox->Items(), (std::vector<std::string>{"White", "Red", "Rose", "Sparkling"}));
    EXPECT_TRUE(d.ColourComboBox->isEditable());
    EXPECT_DOUBLE_EQ(d.PurchasedDateTimePicker->Date(), EncodeDate(2008, 8, 19) + kDesignTimeOfDay);

    EXPECT_EQ(d.RatingsRadioGroup->Caption(), "Rating");
    EXPECT_EQ(d.RatingsRadioGroup->Count(), 11);
    EXPECT_EQ(d.RatingsRadioGroup->Items().back(), "10");
    EXPECT_EQ(d.RatingsRadioGroup->Columns(), 11);
    EXPECT_EQ(d.RatingsRadioGroup->ItemIndex(), 0);

    EXPECT_EQ(d.NotesMemo->Text(), "NotesMemo");
    EXPECT_EQ(d.NotesMemo->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(d.NotesMemo->Font().Size(), 8);
    EXPECT_TRUE(d.NotesMemo->WordWrap());
    EXPECT_TRUE(d.NotesMemo->WantReturns());
    EXPECT_EQ(d.NotesMemo->ScrollBars(), ssVertical);
    EXPECT_EQ(d.NotesPageControl->ActivePage(), d.NotesTabSheet);
    EXPECT_EQ(d.NotesTabSheet->Caption(), "Notes");
    EXPECT_EQ(d.ImageTabSheet->Caption(), "Image");

    EXPECT_TRUE(d.WineImage->Visible());
    EXPECT_TRUE(d.WineImage->Picture().isNull());
    EXPECT_TRUE(d.WineImage->Stretch());
    EXPECT_TRUE(d.WineImage->Proportional());
    EXPECT_FALSE(d.WineImage->Center());

    EXPECT_EQ(d.OKBtn->Caption(), "OK");
    EXPECT_EQ(d.OKBtn->ModalResult(), mrOk);
    EXPECT_TRUE(d.OKBtn->Default());
    EXPECT_EQ(d.CancelBtn->Caption(), "Cancel");
    EXPECT_EQ(d.CancelBtn->ModalResult(), mrCancel);
    EXPECT_TRUE(d.CancelBtn->Cancel());
}

TEST_F(WineFrmTest, TabOrderFollowsTheDesign) {
    TfrmWine& d = *m_startup;
    const std::vector<QWidget*> expected = {d.WineEdit,     d.VineyardEdit,   d.RegionEdit,
                                            d.SupplierEdit, d.ColourComboBox, d.PurchasedDateTimePicker,
                                            d.PriceEdit,    d.VintageEdit,    d.NotesMemo,
                                            d.OKBtn,        d.CancelBtn};
    std::vector<QWidget*> seen;
    QWidget* w = d.WineEdit;
    do {
        if (std::find(expected.begin(), expected.end(), w) != expected.end())
            seen.push_back(w);
        w = w->nextInFocusChain();
    } while (w != d.WineEdit);
    EXPECT_EQ(seen, expected);
}

// --- layout ---------------------------------------------------------------------------------------

struct Bounds {
    int left, top, width, height; // width/height -1: not checked (labels size to their text)
};

struct LayoutCase {
    const char* control;
    Bounds design;   // client 557 x 585
    Bounds enlarged; // client 657 x 685
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.control;
}

class WineFrmLayoutTest : public WineFrmTest, public ::testing::WithParamInterface<LayoutCase> {};

Bounds BoundsOf(const TfrmWine& form, const char* name) {
    auto* widget = form.findChild<QWidget*>(QLatin1String(name));
    auto* control = TControl::FromWidget(widget);
    if (!control) {
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    return {control->Left(), control->Top(), control->Width(), control->Height()};
}

void ExpectBounds(const Bounds& actual, const Bounds& expected, const char* when) {
    EXPECT_EQ(actual.left, expected.left) << when;
    EXPECT_EQ(actual.top, expected.top) << when;
    if (expected.width >= 0) {
        EXPECT_EQ(actual.width, expected.width) << when;
    }
    if (expected.height >= 0) {
        EXPECT_EQ(actual.height, expected.height) << when;
    }
}

TEST_P(WineFrmLayoutTest, ControlsKeepTheirAnchorsWhenTheFormGrows) {
    const LayoutCase& c = GetParam();
    auto dialog = std::make_unique<TfrmWine>();
    ExpectBounds(BoundsOf(*dialog, c.control), c.design, "design size");
    dialog->SetClientSize(657, 685);
    ExpectBounds(BoundsOf(*dialog, c.control), c.enlarged, "enlarged");
}

// OK and Cancel are re-centred on the new width by FormResize (half of 657 is 328).
INSTANTIATE_TEST_SUITE_P(
    Design, WineFrmLayoutTest,
    ::testing::Values(LayoutCase{"TopPanel", {0, 0, 557, 129}, {0, 0, 657, 129}},
                      LayoutCase{"MiddlePanel", {0, 129, 557, 410}, {0, 129, 657, 510}},
                      LayoutCase{"BottomPanel", {0, 539, 557, 46}, {0, 639, 657, 46}},
                      LayoutCase{"Label1", {8, 16, -1, -1}, {8, 16, -1, -1}},
                      LayoutCase{"Label8", {8, 99, -1, -1}, {8, 99, -1, -1}},
                      LayoutCase{"Label4", {368, 16, -1, -1}, {468, 16, -1, -1}},
                      LayoutCase{"Label7", {368, 99, -1, -1}, {468, 99, -1, -1}},
                      LayoutCase{"WineEdit", {72, 13, 273, 21}, {72, 13, 373, 21}},
                      LayoutCase{"SupplierEdit", {72, 96, 273, 21}, {72, 96, 373, 21}},
                      LayoutCase{"ColourComboBox", {440, 13, 105, 21}, {540, 13, 105, 21}},
                      LayoutCase{"PurchasedDateTimePicker", {440, 40, 105, 21}, {540, 40, 105, 21}},
                      LayoutCase{"VintageEdit", {440, 96, 105, 21}, {540, 96, 105, 21}},
                      LayoutCase{"NotesPageControl", {1, 1, 555, 334}, {1, 1, 655, 434}},
                      LayoutCase{"RatingsRadioGroup", {8, 338, 537, 64}, {8, 438, 637, 64}},
                      LayoutCase{"OKBtn", {187, 6, 75, 25}, {243, 6, 75, 25}},
                      LayoutCase{"CancelBtn", {286, 6, 75, 25}, {338, 6, 75, 25}},
                      LayoutCase{"ImageTopPanel", {0, 0, -1, 33}, {0, 0, -1, 33}},
                      LayoutCase{"SpeedButton1", {3, 3, 23, 22}, {3, 3, 23, 22}},
                      LayoutCase{"SpeedButton2", {32, 3, 23, 22}, {32, 3, 23, 22}},
                      LayoutCase{"WineImage", {0, 33, -1, -1}, {0, 33, -1, -1}}),
    [](const auto& info) { return std::string(info.param.control); });

TEST_F(WineFrmTest, ButtonsAreCentredOnTheOuterWidth) {
    auto dialog = std::make_unique<TfrmWine>();
    dialog->SetWidth(601);
    ASSERT_EQ(dialog->Width(), 601);
    EXPECT_EQ(dialog->OKBtn->Left(), 215);
    EXPECT_EQ(dialog->CancelBtn->Left(), 310);
    EXPECT_EQ(dialog->OKBtn->Top(), 6);
}

// --- loading and saving ---------------------------------------------------------------------------

TEST_F(WineFrmTest, NewWineShowsEmptyFieldsAndSavesRatingZero) {
    TWineCls wine;
    wine.InitNew();
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);

    EXPECT_EQ(dialog->Caption(), "Add New Wine");
    for (TEdit* edit : {dialog->WineEdit, dialog->VineyardEdit, dialog->RegionEdit, dialog->SupplierEdit,
                        dialog->PriceEdit, dialog->VintageEdit})
        EXPECT_EQ(edit->Text(), "") << edit->Name;
    EXPECT_EQ(dialog->ColourComboBox->Text(), "");
    EXPECT_EQ(DateOf(dialog->PurchasedDateTimePicker->Date()), Date());
    EXPECT_EQ(dialog->RatingsRadioGroup->ItemIndex(), 0);
    EXPECT_FALSE(dialog->WineImage->Visible());
    EXPECT_EQ(dialog->NotesPageControl->ActivePage(), dialog->NotesTabSheet);

    TWineCls saved = wine;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.Rating, "0");
    EXPECT_EQ(saved.Image, "");
    EXPECT_EQ(saved.ID, wine.ID);
    EXPECT_TRUE(saved.IsNew);
}

TEST_F(WineFrmTest, EditedValuesReachTheRecordAndHiddenFieldsStay) {
    const TWineCls original = FullWine();
    TWineCls wine = original;
    auto dialog = std::make_unique<TfrmWine>();
    dialog->NotesMemo->Font().SetSize(12); // as the commands do
    dialog->LoadFromWine(wine);

    EXPECT_EQ(dialog->WineEdit->Text(), "Chateau Margaux");
    EXPECT_EQ(dialog->ColourComboBox->Text(), "Red");
    EXPECT_EQ(dialog->NotesMemo->Text(), original.Notes);
    EXPECT_EQ(dialog->RatingsRadioGroup->ItemIndex(), 9);
    EXPECT_EQ(dialog->NotesMemo->Font().Size(), 12);
    EXPECT_EQ(dialog->NotesMemo->Font().Name(), "MS Sans Serif");

    dialog->WineEdit->SetText("Margaux 2nd");
    dialog->VineyardEdit->SetText("Pavillon");
    dialog->RegionEdit->SetText("Medoc");
    dialog->SupplierEdit->SetText("Wine Society");
    dialog->ColourComboBox->setEditText("Orange"); // not one of the four items
    dialog->PurchasedDateTimePicker->setDate(QDate(2021, 6, 30));
    dialog->PriceEdit->SetText("  99 ");
    dialog->VintageEdit->SetText("NV");
    dialog->NotesMemo->SetText("Short.");
    dialog->RatingsRadioGroup->SetItemIndex(4);
    dialog->SaveToWine(wine);

    EXPECT_EQ(wine.Wine, "Margaux 2nd");
    EXPECT_EQ(wine.Vineyard, "Pavillon");
    EXPECT_EQ(wine.Region, "Medoc");
    EXPECT_EQ(wine.Supplier, "Wine Society");
    EXPECT_EQ(wine.Colour, "Orange");
    EXPECT_EQ(DateOf(wine.Purchased), EncodeDate(2021, 6, 30));
    EXPECT_EQ(wine.Price, "  99 "); // the dialog trims nothing
    EXPECT_EQ(wine.Vintage, "NV");
    EXPECT_EQ(wine.Notes, "Short.");
    EXPECT_EQ(wine.Rating, "4");
    EXPECT_EQ(wine.Image, "");
    EXPECT_EQ(wine.ID, original.ID);
    EXPECT_EQ(wine.Grape, original.Grape);
    EXPECT_EQ(wine.TasteDate, original.TasteDate);
    EXPECT_FALSE(wine.IsNew);
}

struct PurchaseCase {
    const char* name;
    TDateTime stored; ///< 0: no purchase date
    QDate picked;     ///< what the user picks; null: the picker is left alone
    TDateTime saved;  ///< the day written back; 0: still empty
};

void PrintTo(const PurchaseCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmPurchaseTest : public WineFrmTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(WineFrmPurchaseTest, AnEmptyDateStaysEmptyUnlessTheUserPicksOne) {
    const PurchaseCase& c = GetParam();
    TWineCls wine = FullWine();
    wine.Purchased = c.stored;
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    EXPECT_EQ(dialog->PurchasedDateTimePicker->Empty(), c.stored == 0);
    if (c.stored == 0) {
        EXPECT_EQ(dialog->PurchasedDateTimePicker->text().trimmed(), "") << "an empty date shows no day";
    }
    if (c.picked.isValid())
        dialog->PurchasedDateTimePicker->setDate(c.picked);
    dialog->SaveToWine(wine);
    EXPECT_EQ(DateOf(wine.Purchased), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Dates, WineFrmPurchaseTest,
                         ::testing::Values(PurchaseCase{"EmptyLeftAlone", 0, QDate(), 0},
                                           PurchaseCase{"EmptyThenPicked", 0, QDate(2021, 6, 30),
                                                        EncodeDate(2021, 6, 30)},
                                           PurchaseCase{"DayZeroPickedOnPurpose", 0, QDate(1899, 12, 30), 0},
                                           PurchaseCase{"DateLeftAlone", EncodeDate(2019, 3, 14), QDate(),
                                                        EncodeDate(2019, 3, 14)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Journals written on Windows hold Windows-1252 bytes; texts that are UTF-8 show as UTF-8.
struct EightBitText {
    std::string TWineCls::*member;
    std::string bytes;
    const char16_t* shown;
};

const EightBitText kEightBitTexts[] = {
    {&TWineCls::Wine,
     "Ros\xE9 \x80 \x93"
     "Cuv\xE9"
     "e\x94",
     u"Ros\u00E9 \u20AC \u201CCuv\u00E9e\u201D"},
    {&TWineCls::Vineyard, "Ch\xC3\xA2teau d'Aqueria", u"Ch\u00E2teau d'Aqueria"},
    {&TWineCls::Region, "C\xC3\xB4te \xF4", u"C\u00C3\u00B4te \u00F4"}, // not UTF-8 as a whole
    {&TWineCls::Supplier, "M\xFCller", u"M\u00FCller"},
    {&TWineCls::Colour, "Ros\xE9", u"Ros\u00E9"},
    {&TWineCls::Price, "\x80 12", u"\u20AC 12"},
    {&TWineCls::Vintage, "\xB4\x39\x38",
     u"\u00B4"
     u"98"},
    // Line breaks as stored, and bytes Windows-1252 leaves undefined.
    {&TWineCls::Notes, "\xB0 cool\r\n\x81\x8D\x8F\x90\x9D", u"\u00B0 cool\n\u0081\u008D\u008F\u0090\u009D"},
};

struct TextEditCase {
    const char* name;
    std::string TWineCls::*member; ///< the field the user types in; nullptr: none
    const char* typed;             ///< typed at its end; nullptr: retyped to the text it showed
};

void PrintTo(const TextEditCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmEightBitTest : public WineFrmTest, public ::testing::WithParamInterface<TextEditCase> {
protected:
    // The Qt widget behind the control that shows `member`.
    static QWidget* ControlOf(TfrmWine& d, std::string TWineCls::*member) {
        const std::pair<std::string TWineCls::*, QWidget*> controls[] = {
            {&TWineCls::Wine, d.WineEdit},
            {&TWineCls::Vineyard, d.VineyardEdit},
            {&TWineCls::Region, d.RegionEdit},
            {&TWineCls::Supplier, d.SupplierEdit},
            {&TWineCls::Price, d.PriceEdit},
            {&TWineCls::Vintage, d.VintageEdit},
            {&TWineCls::Colour, d.ColourComboBox->lineEdit()},
            {&TWineCls::Notes, d.NotesMemo}};
        for (const auto& [m, control] : controls)
            if (m == member)
                return control;
        return nullptr;
    }
    static QString Shown(QWidget* control) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            return memo->toPlainText();
        return qobject_cast<QLineEdit*>(control)->text();
    }
};

TEST_P(WineFrmEightBitTest, UntouchedTextsComeBackByteForByteAndTypedOnesInTheWindowsEncoding) {
    const TextEditCase& c = GetParam();
    TWineCls wine = FullWine();
    for (const EightBitText& t : kEightBitTexts)
        wine.*t.member = t.bytes;
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    for (const EightBitText& t : kEightBitTexts)
        EXPECT_EQ(Shown(ControlOf(*dialog, t.member)), QString::fromUtf16(t.shown)) << t.bytes;

    if (c.member) {
        QWidget* control = ControlOf(*dialog, c.member);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_End, Qt::ControlModifier);
        if (c.typed) {
            QTest::keyClicks(control, c.typed);
        } else {
            const QString last = Shown(control).right(1);
            QTest::keyClick(control, Qt::Key_Backspace);
            // Not a key of QTest's ASCII keyboard: typed as an input method would.
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, last, Qt::NoModifier);
        }
    }
    TWineCls saved = wine;
    dialog->SaveToWine(saved);
    for (const EightBitText& t : kEightBitTexts) {
        if (t.member != c.member || !c.typed) {
            EXPECT_EQ(saved.*t.member, t.bytes) << "a text the user did not change is written back as it was";
            continue;
        }
        QString typed = QString::fromUtf16(t.shown) + c.typed;
        if (t.member == &TWineCls::Notes)
            typed.replace("\n", "\r\n"); // the memo keeps the line breaks it was given
        EXPECT_EQ(saved.*t.member, typed.toStdString()) << "a changed text is written as UTF-8";
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, WineFrmEightBitTest,
                         ::testing::Values(TextEditCase{"NoChange", nullptr, nullptr},
                                           TextEditCase{"NameTypedIn", &TWineCls::Wine, " 2019"},
                                           TextEditCase{"NameRetypedAsItWas", &TWineCls::Wine, nullptr},
                                           TextEditCase{"ColourTypedIn", &TWineCls::Colour, "!"},
                                           TextEditCase{"NotesTypedIn", &TWineCls::Notes, " Yes."}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaptionCase {
    bool isNew;
    const char* wine;
    const char* caption;
};

class WineFrmCaptionTest : public WineFrmTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(WineFrmCaptionTest, CaptionNamesTheCommand) {
    TWineCls wine = FullWine();
    wine.IsNew = GetParam().isNew;
    wine.Wine = GetParam().wine;
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    EXPECT_EQ(dialog->Caption(), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Rules, WineFrmCaptionTest,
                         ::testing::Values(CaptionCase{true, "Merlot", "Add New Wine"},
                                           CaptionCase{false, "Name", "Edit Wine - Name"},
                                           CaptionCase{false, "", "Edit Wine - "}));

struct RatingCase {
    const char* stored;
    int index;           // selected item after the load
    const char* saved;   // Rating after SaveToWine
    const char* message; // what the load reports ("" for nothing)
};

void PrintTo(const RatingCase& c, std::ostream* os) {
    *os << "\"" << c.stored << "\"";
}

class WineFrmRatingTest : public WineFrmTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(WineFrmRatingTest, RatingTextSelectsAnItem) {
    const RatingCase& c = GetParam();
    TWineCls wine = FullWine();
    wine.Rating = c.stored;
    auto dialog = std::make_unique<TfrmWine>();
    // A rating that is no number is reported, and the wine opens all the same.
    EXPECT_EQ(dialog->LoadFromWine(wine), c.message);
    EXPECT_EQ(dialog->WineEdit->Text(), wine.Wine);
    EXPECT_EQ(dialog->RatingsRadioGroup->ItemIndex(), c.index);
    EXPECT_EQ(dialog->Caption(), "Edit Wine - Chateau Margaux");
    dialog->SaveToWine(wine);
    EXPECT_EQ(wine.Rating, c.saved);
}

INSTANTIATE_TEST_SUITE_P(Texts, WineFrmRatingTest,
                         ::testing::Values(RatingCase{" 7 ", 7, "7", ""}, RatingCase{"15", 10, "10", ""},
                                           RatingCase{"-1", -1, "-1", ""}, RatingCase{"-5", -1, "-1", ""},
                                           RatingCase{"", 0, "0", ""},
                                           // Unselected, and kept as it was unless the user picks one.
                                           RatingCase{"7a", -1, "7a", "'7a' is not a valid integer value"}));

TEST_F(WineFrmTest, ARatingPickedAfterAnUnreadableOneIsSaved) {
    TWineCls wine = FullWine();
    wine.Rating = "7a";
    auto dialog = std::make_unique<TfrmWine>();
    EXPECT_FALSE(dialog->LoadFromWine(wine).empty());
    dialog->RatingsRadioGroup->SetItemIndex(6);
    dialog->SaveToWine(wine);
    EXPECT_EQ(wine.Rating, "6");
}

// --- the picture ----------------------------------------------------------------------------------

enum class PictureFile { None, Jpeg, Missing, DamagedJpeg, TextFile };

struct PictureCase {
    const char* name;
    PictureFile file;
    bool visible;      // the picture area after the load
    bool pictureShown; // the area holds the file's picture
    const char* error; // how the load's report begins, or nullptr for no report
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmPictureTest : public WineFrmTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    std::string MakeFile(PictureFile file) const {
        switch (file) {
        case PictureFile::None:
            return "";
        case PictureFile::Jpeg:
            return WriteJpeg("label.jpg", 40, 20, Qt::red);
        case PictureFile::Missing:
            return Path("gone.jpg");
        case PictureFile::DamagedJpeg:
            return WriteFile("damaged.jpg", QByteArray(64, '\0'));
        case PictureFile::TextFile:
            return WriteFile("notes.txt", "not a picture");
        }
        return "";
    }
};

TEST_P(WineFrmPictureTest, LoadShowsThePictureOfTheRecord) {
    const PictureCase& c = GetParam();
    TWineCls wine = FullWine();
    wine.Image = MakeFile(c.file);
    auto dialog = std::make_unique<TfrmWine>();
    // A picture that cannot be loaded is reported, and the wine opens with the area empty.
    const std::string report = dialog->LoadFromWine(wine);
    if (c.error) {
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(report.rfind(c.error, 0), 0u) << report;
    } else {
        EXPECT_EQ(report, "");
    }
    EXPECT_EQ(dialog->RatingsRadioGroup->ItemIndex(), 9);
    EXPECT_EQ(ImageFileName, wine.Image);
    EXPECT_EQ(dialog->WineImage->Visible(), c.visible);
    EXPECT_EQ(!dialog->WineImage->Picture().isNull(), c.pictureShown);
    EXPECT_EQ(dialog->Caption(), "Edit Wine - Chateau Margaux");
    TWineCls saved;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.Image, wine.Image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WineFrmPictureTest,
    ::testing::Values(PictureCase{"NoPicture", PictureFile::None, false, false, nullptr},
                      PictureCase{"Jpeg", PictureFile::Jpeg, true, true, nullptr},
                      PictureCase{"MissingFile", PictureFile::Missing, true, false, nullptr},
                      PictureCase{"DamagedJpeg", PictureFile::DamagedJpeg, true, false, ""},
                      PictureCase{"UnknownExtension", PictureFile::TextFile, true, false,
                                  "Unknown picture file extension (.txt)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineFrmTest, PictureIsStretchedWithItsAspectFromTheTopLeft) {
    TWineCls wine = FullWine();
    // Smaller than the area both ways: it must be enlarged, not only shrunk.
    for (QSize size : {QSize(40, 20), QSize(20, 60)}) {
        wine.Image = WriteJpeg(size.width() > size.height() ? "wide.jpg" : "tall.jpg", size.width(),
                               size.height(), Qt::red);
        auto dialog = std::make_unique<TfrmWine>();
        dialog->LoadFromWine(wine);
        dialog->NotesPageControl->SetActivePage(dialog->ImageTabSheet);
        TImage* image = dialog->WineImage;
        const QSize area = image->size();
        ASSERT_GT(area.width(), 100);
        ASSERT_GT(area.height(), 100);

        const double scale =
            std::min(double(area.width()) / size.width(), double(area.height()) / size.height());
        const QRect dest = image->DestRect();
        EXPECT_EQ(dest.topLeft(), QPoint(0, 0)) << size.width();
        EXPECT_NEAR(dest.width(), size.width() * scale, 1.0);
        EXPECT_NEAR(dest.height(), size.height() * scale, 1.0);

        const QImage shown = image->grab().toImage();
        auto isRed = [&](int x, int y) {
            const QColor c = shown.pixelColor(x, y);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        EXPECT_TRUE(isRed(1, 1));
        EXPECT_TRUE(isRed(dest.right() - 1, dest.bottom() - 1));
        if (dest.right() + 2 < area.width()) {
            EXPECT_FALSE(isRed(dest.right() + 2, 1)) << "drawn beyond its scaled width";
        }
        if (dest.bottom() + 2 < area.height()) {
            EXPECT_FALSE(isRed(1, dest.bottom() + 2)) << "drawn beyond its scaled height";
        }
    }
}

TEST_F(WineFrmTest, MissingFileLeavesThePictureAreaAsItWas) {
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("label.jpg", 30, 50, Qt::blue);
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    const QImage shown = dialog->WineImage->Picture();

    wine.Image = Path("gone.jpg");
    dialog->LoadFromWine(wine);
    EXPECT_TRUE(dialog->WineImage->Visible());
    EXPECT_EQ(dialog->WineImage->Picture(), shown);

    dialog->DeleteImageAction->Execute();
    wine.Image = Path("also-gone.jpg");
    dialog->LoadFromWine(wine);
    EXPECT_FALSE(dialog->WineImage->Visible());
    TWineCls saved;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.Image, Path("also-gone.jpg"));
}

TEST_F(WineFrmTest, DeleteButtonHidesThePictureAndOkStoresNoImage) {
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("label.jpg", 30, 50, Qt::blue);
    RunCommand(wine, [](TfrmWine& d) {
        d.NotesPageControl->SetActivePage(d.ImageTabSheet);
        EXPECT_TRUE(d.WineImage->isVisible());
        d.SpeedButton2->click();
        EXPECT_FALSE(d.WineImage->isVisible());
        EXPECT_EQ(ImageFileName, "");
        d.OKBtn->click();
    });
    EXPECT_EQ(wine.Image, "");
}

struct AddCase {
    const char* name;
    bool confirmed;     // the file dialog's answer
    const char* chosen; // the file name it returns, in the test folder
    QRgb picture;       // colour of the picture held afterwards
    const char* error;  // reported by the default error report, or nullptr
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmAddPictureTest : public WineFrmTest, public ::testing::WithParamInterface<AddCase> {};

// The dialog starts showing a blue label; the add button runs the file dialog through its seam.
TEST_P(WineFrmAddPictureTest, AddButtonTakesTheChosenFile) {
    const AddCase& c = GetParam();
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("blue.jpg", 30, 50, Qt::blue);
    const std::string red = WriteJpeg("red.jpg", 30, 50, Qt::red);
    WriteFile("notes.txt", "not a picture");
    const std::string chosen = Path(c.chosen);
    const std::string expectedName = c.confirmed ? chosen : wine.Image;
    TOpenPictureDialog::SetExecuteHook([&](std::string& fileName) {
        fileName = chosen;
        return c.confirmed;
    });

    RunCommand(wine, [&](TfrmWine& d) {
        d.NotesPageControl->SetActivePage(d.ImageTabSheet);
        d.SpeedButton1->click();
        EXPECT_EQ(ImageFileName, expectedName);
        EXPECT_TRUE(d.WineImage->isVisible());
        const QImage picture = d.WineImage->Picture();
        ASSERT_FALSE(picture.isNull());
        const QColor colour = picture.pixelColor(15, 25);
        EXPECT_NEAR(colour.red(), qRed(c.picture), 40);
        EXPECT_NEAR(colour.blue(), qBlue(c.picture), 40);
        d.OKBtn->click();
    });

    EXPECT_EQ(wine.Image, expectedName);
    if (c.error) {
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].Text, c.error);
    } else {
        EXPECT_TRUE(m_boxes.Boxes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WineFrmAddPictureTest,
                         ::testing::Values(AddCase{"Cancelled", false, "red.jpg", qRgb(0, 0, 255), nullptr},
                                           AddCase{"OtherPicture", true, "red.jpg", qRgb(255, 0, 0), nullptr},
                                           AddCase{"MissingFile", true, "typed.jpg", qRgb(0, 0, 255),
                                                   nullptr},
                                           AddCase{"UnknownExtension", true, "notes.txt", qRgb(0, 0, 255),
                                                   "Unknown picture file extension (.txt)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineFrmTest, AddingAnUnreadablePictureToAHiddenAreaShowsItEmpty) {
    TWineCls wine = FullWine();
    const std::string text = WriteFile("notes.txt", "not a picture");
    TOpenPictureDialog::SetExecuteHook([&](std::string& fileName) {
        fileName = text;
        return true;
    });
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    ASSERT_FALSE(dialog->WineImage->Visible());
    dialog->SpeedButton1->click();
    EXPECT_TRUE(dialog->WineImage->Visible());
    EXPECT_TRUE(dialog->WineImage->Picture().isNull());
    EXPECT_EQ(ImageFileName, text);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Type, mtError);
}

// The real file dialog, found as the active modal widget: a typed name of a file that does not
// exist is taken, and the picture stays as it was.
TEST_F(WineFrmTest, TypedNameOfAMissingFileInTheFileDialogIsStored) {
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("blue.jpg", 30, 50, Qt::blue);
    const std::string typed = Path("typed-label.jpg");
    bool answered = false;
    RunCommand(wine, [&](TfrmWine& d) {
        const QImage before = d.WineImage->Picture();
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(QString::fromStdString(typed));
            QTest::keyClick(nameEdit, Qt::Key_Return);
            answered = true;
        });
        d.SpeedButton1->click();
        EXPECT_TRUE(answered);
        EXPECT_EQ(ImageFileName, typed);
        EXPECT_EQ(d.WineImage->Picture(), before);
        d.OKBtn->click();
    });
    EXPECT_EQ(wine.Image, typed);
}

TEST_F(WineFrmTest, SecondDialogShowsOnlyItsOwnPicture) {
    TWineCls first = FullWine();
    first.Image = WriteJpeg("first.jpg", 30, 50, Qt::blue);
    RunCommand(first, [](TfrmWine& d) {
        EXPECT_FALSE(d.WineImage->Picture().isNull());
        d.CancelBtn->click();
    });

    for (const std::string& image : {std::string(), Path("gone.jpg")}) {
        TWineCls second = FullWine();
        second.Image = image;
        RunCommand(second, [&](TfrmWine& d) {
            EXPECT_TRUE(d.WineImage->Picture().isNull()) << image;
            EXPECT_EQ(ImageFileName, image);
            d.OKBtn->click();
        });
        EXPECT_EQ(second.Image, image);
    }
}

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

TEST_F(WineFrmTest, SettingsThatCannotBeWrittenAreReportedAndTheDialogGoes) {
    fs::create_directory(TFrmSettings::FileName()); // a folder where the file should be
    auto dialog = std::make_unique<TfrmWine>();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    dialog.reset();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Unable to write to " + TFrmSettings::FileName());
    EXPECT_EQ(m_boxes.Boxes()[0].Type, mtError);
    EXPECT_EQ(UniqueComponentName("frmWine"), "frmWine_1"); // the dialog is gone, its name free
}

} // namespace
