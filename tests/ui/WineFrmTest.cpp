// The wine editor as designed, its layout, and the values it loads and saves.

#include "WineFrmFixture.h"

namespace {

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

TEST_F(WineFrmTest, TabFromVintageGoesIntoTheNotesAndTypedTextLandsThere) {
    TWineCls wine = FullWine();
    const auto nameOf = [](QWidget* w) { return w ? w->objectName().toStdString() : std::string("nothing"); };
    std::string afterVintage, backFromNotes, notes;
    const int result = RunCommand(wine, [&](TfrmWine& d) {
        d.VintageEdit->setFocus();
        QApplication::processEvents();
        QTest::keyClick(d.VintageEdit, Qt::Key_Tab);
        afterVintage = nameOf(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "Typed");
        notes = d.NotesMemo->Text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backFromNotes = nameOf(QApplication::focusWidget());
        d.CancelBtn->Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(afterVintage, "NotesMemo") << "not the notes' tab bar, where typing does nothing";
    EXPECT_NE(notes.find("Typed"), std::string::npos) << "the typed text was lost";
    EXPECT_EQ(backFromNotes, "VintageEdit");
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

// A wine stored on Windows as Windows-1252: the caption shows its name as the name's field does.
TEST_F(WineFrmTest, CaptionShowsAnEightBitNameAsTheFieldDoes) {
    TWineCls wine = FullWine();
    wine.Wine = "Ros\xE9 de Loire";
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    EXPECT_EQ(dialog->WineEdit->text(), QString::fromUtf8("Ros\xC3\xA9 de Loire"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Edit Wine - Ros\xC3\xA9 de Loire"));
    EXPECT_EQ(dialog->Caption(), "Edit Wine - Ros\xE9 de Loire");
}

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

} // namespace
