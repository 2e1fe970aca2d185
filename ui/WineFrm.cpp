#include "ui/WineFrm.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Image.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/OpenPictureDialog.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "platform/forms/RadioGroup.h"
#include "platform/forms/SpeedButton.h"
#include "platform/forms/TabSheet.h"
#include "settings/FrmSettings.h"
#include "store/WineCls.h"
#include "ui/Artwork.h"
#include "ui/FormControls.h"
#include "ui/GeneratedPages.h"
#include "ui/PageTabBar.h"

#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>

std::string ImageFileName;
TfrmWine* frmWine = nullptr;

namespace {

constexpr int kClientWidth = 557;
constexpr int kClientHeight = 585;

// Indexes into WineEditImageList.
constexpr int kDeletePictureImage = 0;
constexpr int kAddPictureImage = 1;
constexpr int kNotesTabImage = 2;
constexpr int kImageTabImage = 3;

// The time of day the date picker was designed with; it travels with every date it hands out.
constexpr double kPickerTimeOfDay = (15 * 3600 + 7 * 60 + 17) / 86400.0;

} // namespace

TfrmWine::TfrmWine() : TForm("frmWine") {
    SetCaption("Wine");
    Font().SetName("Tahoma");
    Font().SetSize(8);
    // Containers are sized before their children are placed: anchors measure against them.
    SetClientSize(kClientWidth, kClientHeight);

    WineEditImageList = Named(new TImageList(this), "WineEditImageList");
    WineEditImageList->Add(DeletePictureIcon());
    WineEditImageList->Add(AddPictureIcon());
    WineEditImageList->Add(NotesTabIcon());
    WineEditImageList->Add(ImageTabIcon());

    WineEditActionList = Named(new TActionList(this), "WineEditActionList");
    WineEditActionList->SetImages(WineEditImageList);
    AddImageAction = Named(new TAction(WineEditActionList), "AddImageAction");
    AddImageAction->SetImageIndex(kAddPictureImage);
    AddImageAction->OnExecute = [this](TObject* sender) { AddImageActionExecute(sender); };
    DeleteImageAction = Named(new TAction(WineEditActionList), "DeleteImageAction");
    DeleteImageAction->SetImageIndex(kDeletePictureImage);
    DeleteImageAction->OnExecute = [this](TObject* sender) { DeleteImageActionExecute(sender); };

    OpenPictureDialog1 = Named(new TOpenPictureDialog(this), "OpenPictureDialog1");

    // The panels first, so the middle one has its final size before its anchored children are
    // placed; then the controls in tab order, which is also Qt's focus chain.
    TopPanel = MakePanel(this, "TopPanel", alTop, 129);
    MiddlePanel = MakePanel(this, "MiddlePanel", alClient, 0);
    BottomPanel = MakePanel(this, "BottomPanel", alBottom, 46);
    CreateTopControls();
    CreateMiddleControls();
    CreateBottomControls();
    BindFields();
    TastingPanel = MakePanel(this, "TastingPanel", alNone, 0);
    CreateFieldPage(TastingPanel, TEditorPage::epTasting);
    OwnFieldsPanel = MakePanel(this, "OwnFieldsPanel", alNone, 0);
    CreateFieldPage(OwnFieldsPanel, TEditorPage::epOwnFields);
    CellarPanel = MakePanel(this, "CellarPanel", alNone, 0);
    CreateFieldPage(CellarPanel, TEditorPage::epCellar);
    HistoryPanel = MakePanel(this, "HistoryPanel", alNone, 0);
    CreateHistoryPage();
    CreatePageTabs();

    DoCreate();
}

TfrmWine::~TfrmWine() {
    DoDestroy();
}

void TfrmWine::CreateTopControls() {
    const TAnchors leftSide = akLeft | akTop;
    const TAnchors rightSide = akTop | akRight;
    const TAnchors stretched = akLeft | akTop | akRight;
    Label1 = MakeLabel(TopPanel, "Label1", "Wine", 8, 16, leftSide);
    Label2 = MakeLabel(TopPanel, "Label2", "Vineyard", 8, 43, leftSide);
    Label3 = MakeLabel(TopPanel, "Label3", "Region", 8, 70, leftSide);
    Label8 = MakeLabel(TopPanel, "Label8", "Supplier", 8, 99, leftSide);
    Label4 = MakeLabel(TopPanel, "Label4", "Colour (Type)", 368, 16, rightSide);
    Label5 = MakeLabel(TopPanel, "Label5", "Purchased", 368, 43, rightSide);
    Label6 = MakeLabel(TopPanel, "Label6", "Price", 368, 70, rightSide);
    Label7 = MakeLabel(TopPanel, "Label7", "Vintage", 368, 99, rightSide);

    // A designed edit holds its own name until a wine is loaded.
    WineEdit = MakeEdit(TopPanel, "WineEdit", 72, 13, 273, stretched, "WineEdit");
    VineyardEdit = MakeEdit(TopPanel, "VineyardEdit", 72, 40, 273, stretched, "VineyardEdit");
    RegionEdit = MakeEdit(TopPanel, "RegionEdit", 72, 67, 273, stretched, "RegionEdit");
    SupplierEdit = MakeEdit(TopPanel, "SupplierEdit", 72, 96, 273, stretched, "SupplierEdit");

    ColourComboBox = Named(new TComboBox(TopPanel), "ColourComboBox");
    ColourComboBox->SetItems({"White", "Red", "Rose", "Sparkling"});
    ColourComboBox->SetText("ColourComboBox");
    ColourComboBox->SetBounds(440, 13, 105, kEditHeight);
    ColourComboBox->SetAnchors(rightSide);

    PurchasedDateTimePicker = Named(new TDateTimePicker(TopPanel), "PurchasedDateTimePicker");
    PurchasedDateTimePicker->SetDateTime(EncodeDate(2008, 8, 19) + kPickerTimeOfDay);
    PurchasedDateTimePicker->SetBounds(440, 40, 105, kEditHeight);
    PurchasedDateTimePicker->SetAnchors(rightSide);

    PriceEdit = MakeEdit(TopPanel, "PriceEdit", 440, 67, 105, rightSide, "PriceEdit");
    VintageEdit = MakeEdit(TopPanel, "VintageEdit", 440, 96, 105, rightSide, "VintageEdit");

    ChainTabOrder({WineEdit, VineyardEdit, RegionEdit, SupplierEdit, ColourComboBox, PurchasedDateTimePicker,
                   PriceEdit, VintageEdit});
}

void TfrmWine::CreateMiddleControls() {
    NotesPageControl = Named(new TPageControl(MiddlePanel), "NotesPageControl");
    NotesPageControl->SetImages(WineEditImageList);
    NotesPageControl->SetAlign(alTop);
    // Anchored to every side: the tabs grow with the panel and leave the strip below to the rating.
    NotesPageControl->SetBounds(1, 1, kClientWidth - 2, 334);
    NotesPageControl->SetAnchors(akLeft | akTop | akRight | akBottom);

    NotesTabSheet = Named(new TTabSheet(NotesPageControl), "NotesTabSheet");
    NotesTabSheet->SetCaption("Notes");
    NotesTabSheet->SetImageIndex(kNotesTabImage);
    ImageTabSheet = Named(new TTabSheet(NotesPageControl), "ImageTabSheet");
    ImageTabSheet->SetCaption("Image");
    ImageTabSheet->SetImageIndex(kImageTabImage);
    NotesPageControl->SetActivePage(NotesTabSheet);

    NotesMemo = Named(new TMemo(NotesTabSheet), "NotesMemo");
    NotesMemo->SetAlign(alClient);
    NotesMemo->SetScrollBars(ssVertical);
    NotesMemo->SetWordWrap(true);
    NotesMemo->SetWantReturns(true);
    NotesMemo->Font().SetName("MS Sans Serif");
    NotesMemo->Font().SetSize(8);
    NotesMemo->SetText("NotesMemo");
    NotesMemo->setAccessibleName(QStringLiteral("Notes"));
    // Tab from Vintage goes on into the notes, not to the tabs above them, where typing does
    // nothing; Ctrl+PgDn and Ctrl+PgUp switch between the notes and the picture.
    NotesPageControl->TabBar()->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(VintageEdit, NotesMemo);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!MiddlePanel->Visible())
                return;
            const bool toNotes = NotesPageControl->ActivePage() != NotesTabSheet;
            NotesPageControl->SetActivePage(toNotes ? NotesTabSheet : ImageTabSheet);
            if (toNotes)
                NotesMemo->setFocus(Qt::TabFocusReason);
        });
    }

    ImageTopPanel = MakePanel(ImageTabSheet, "ImageTopPanel", alTop, 33);
    SpeedButton2 = Named(new TSpeedButton(ImageTopPanel), "SpeedButton2");
    SpeedButton2->SetBounds(32, 3, 23, 22);
    SpeedButton2->SetAction(DeleteImageAction);
    SpeedButton2->SetGlyph(WineEditImageList->Pixmap(DeleteImageAction->ImageIndex()));
    SpeedButton1 = Named(new TSpeedButton(ImageTopPanel), "SpeedButton1");
    SpeedButton1->SetBounds(3, 3, 23, 22);
    SpeedButton1->SetAction(AddImageAction);
    SpeedButton1->SetGlyph(WineEditImageList->Pixmap(AddImageAction->ImageIndex()));

    WineImage = Named(new TImage(ImageTabSheet), "WineImage");
    WineImage->SetAlign(alClient);
    WineImage->SetStretch(true);
    WineImage->SetProportional(true);
    WineImage->SetCenter(false);
    CreatePictureControls();

    RatingsRadioGroup = Named(new TRadioGroup(MiddlePanel), "RatingsRadioGroup");
    RatingsRadioGroup->SetCaption("Rating");
    RatingsRadioGroup->SetItems({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    RatingsRadioGroup->SetColumns(11);
    RatingsRadioGroup->SetItemIndex(0);
    RatingsRadioGroup->SetBounds(8, 338, 537, 64);
    RatingsRadioGroup->SetAnchors(akLeft | akRight | akBottom);
}

void TfrmWine::CreateBottomControls() {
    OKBtn = Named(new TBitBtn(BottomPanel), "OKBtn");
    OKBtn->SetKind(bkOK);
    OKBtn->SetGlyph(OkGlyph());
    OKBtn->SetBounds(187, 6, 75, 25);
    OKBtn->OnClick = [this](TObject* sender) { OKBtnClick(sender); };

    CancelBtn = Named(new TBitBtn(BottomPanel), "CancelBtn");
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetGlyph(CancelGlyph());
    CancelBtn->SetBounds(286, 6, 75, 25);
}

void TfrmWine::CreateFieldPage(TPanel* page, TEditorPage which) {
    // The page covers the designed one: the client area above the bottom row.
    page->SetBounds(0, 0, kClientWidth, kClientHeight - BottomPanel->Height());
    page->SetAnchors(akLeft | akTop | akRight | akBottom);
    page->SetVisible(false);
    // Tasting fields have short names, beside the field; the user's own names may be long, above it.
    const TFieldPage built = BuildFieldPage(page, EditorFields(which), which == TEditorPage::epOwnFields,
                                            which == TEditorPage::epCellar ? "CellarNoteLabel" : nullptr);
    for (const TPageField& shown : built.Fields) {
        if (shown.Field->OwnLabel > 0)
            m_ownLabels.push_back({shown.Field, shown.Label});
        m_bound.push_back({shown.Field->Name, shown.Control});
    }
    if (built.ClearTasteDateBtn)
        ClearTasteDateBtn = built.ClearTasteDateBtn;
    if (built.AddBottlesBtn) {
        AddBottlesBtn = built.AddBottlesBtn;
        AddBottlesBtn->OnClick = [this](TObject*) { AddBottlesClick(); };
    }
    if (built.Note)
        CellarNoteLabel = built.Note;
}

void TfrmWine::SetCellarNote(const std::string& note, bool enabled) {
    CellarNoteLabel->SetCaption(note);
    for (const TWineField* field : EditorFields(TEditorPage::epCellar))
        if (QWidget* control = BoundControl(*field))
            control->setEnabled(enabled);
}

void TfrmWine::CreatePageTabs() {
    PageTabBar = new TPageTabBar(BottomPanel);
    PageTabBar->setObjectName(QStringLiteral("PageTabBar"));
    PageTabBar->setShape(QTabBar::RoundedSouth);
    PageTabBar->setDrawBase(false);
    // Five pages share the room left of OK: the tabs keep little padding around their captions,
    // and a caption that still does not fit is shortened, never hidden.
    StylePageTabs();
    OnPaletteChange(PageTabBar, [this] { StylePageTabs(); });
    // Ctrl+Tab reaches the pages; the designed tab order runs through the fields and the buttons.
    PageTabBar->setFocusPolicy(Qt::NoFocus);
    for (const char* caption : {"Wine", "Tasting", "Own Fields", "Cellar", "History"})
        PageTabBar->setTabToolTip(PageTabBar->addTab(QString::fromLatin1(caption)),
                                  QString::fromLatin1(caption));
    PlacePageTabs();
    connect(PageTabBar, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });

    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this,
            [this] { PageTabBar->setCurrentIndex((PageTabBar->currentIndex() + 1) % PageTabBar->count()); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    previous->setContext(Qt::WindowShortcut);
    auto back = [this] {
        PageTabBar->setCurrentIndex((PageTabBar->currentIndex() + PageTabBar->count() - 1) %
                                    PageTabBar->count());
    };
    connect(previous, &QShortcut::activated, this, back);
    auto* previous2 = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
    previous2->setContext(Qt::WindowShortcut);
    connect(previous2, &QShortcut::activated, this, back);
}

void TfrmWine::PlacePageTabs() {
    // On the bottom row left of OK, which stands at 187 at the designed width; the tabs take the
    // room a wider editor leaves there.
    auto* tabs = static_cast<TPageTabBar*>(PageTabBar);
    tabs->SetRoom(std::max(178, OKBtn->Left() - 9));
    const QSize size = tabs->sizeHint();
    tabs->setGeometry(4, 5, std::min(size.width(), tabs->Room()), std::min(size.height(), 36));
}

void TfrmWine::StylePageTabs() {
    // The window's colours mixed towards its text: on the light palette the designed grey tabs with
    // their darker rim, on a dark one dark tabs with light captions; the shown page has the window's.
    const QPalette palette = PageTabBar->palette();
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const auto towardsText = [&](double share) {
        return QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * share,
                                window.greenF() + (text.greenF() - window.greenF()) * share,
                                window.blueF() + (text.blueF() - window.blueF()) * share)
            .name();
    };
    const bool dark = window.lightness() < 128;
    const QString sheet =
        QStringLiteral("QTabBar::tab { padding: 2px 3px 3px 3px; border: 1px solid %1; border-top: none;"
                       " border-bottom-left-radius: 3px; border-bottom-right-radius: 3px; background: %2;"
                       " color: %3; }"
                       " QTabBar::tab:selected { background: %4; }")
            .arg(towardsText(0.36), towardsText(dark ? 0.12 : 0.06), text.name(), window.name());
    // Setting a style sheet can itself change the palette: only a new sheet is set.
    if (PageTabBar->styleSheet() != sheet)
        PageTabBar->setStyleSheet(sheet);
}

void TfrmWine::ShowPage(int index) {
    if (PageTabBar->currentIndex() != index) {
        PageTabBar->setCurrentIndex(index); // comes back here
        return;
    }
    const bool wine = index == 0;
    // Shown before the others hide, so the focus never has to leave the dialog.
    TPanel* const pages[] = {nullptr, TastingPanel, OwnFieldsPanel, CellarPanel, HistoryPanel};
    const TEditorPage kinds[] = {TEditorPage::epWine, TEditorPage::epTasting, TEditorPage::epOwnFields,
                                 TEditorPage::epCellar, TEditorPage::epNone};
    if (wine) {
        TopPanel->SetVisible(true);
        MiddlePanel->SetVisible(true);
        for (TPanel* other : pages)
            if (other)
                other->SetVisible(false);
        WineEdit->setFocus(Qt::TabFocusReason);
        return;
    }
    TPanel* page = pages[index];
    FillHeldValues(kinds[index]);
    page->SetVisible(true);
    for (TPanel* other : pages)
        if (other && other != page)
            other->SetVisible(false);
    TopPanel->SetVisible(false);
    MiddlePanel->SetVisible(false);
    if (page == HistoryPanel) {
        if (!m_shownHistory)
            ShowHistory();
        TastingsTree->setFocus(Qt::TabFocusReason);
        return;
    }
    for (const TWineField* field : EditorFields(kinds[index]))
        if (QWidget* control = BoundControl(*field); control && control->isEnabled()) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
}

void TfrmWine::SetOwnLabels(const std::vector<std::string>& labels) {
    for (auto& [field, label] : m_ownLabels) {
        const std::string caption = FieldCaption(*field, labels);
        label->SetCaption(caption);
        if (QWidget* control = BoundControl(*field))
            control->setAccessibleName(QString::fromStdString(caption));
    }
}

void TfrmWine::OfferHeldValues(const std::function<std::vector<std::string>(const TWineField&)>& heldValues) {
    // Read when their page first shows: a large journal takes a moment, which the Wine page
    // should not wait for.
    m_heldValues = heldValues;
}

void TfrmWine::FillHeldValues(TEditorPage page) {
    if (!m_heldValues)
        return;
    for (const TWineField* field : EditorFields(page)) {
        if (field->Control != TEditorControl::ecCombo)
            continue;
        auto* combo = qobject_cast<TComboBox*>(BoundControl(*field));
        if (!combo || !combo->Items().empty())
            continue;
        // The items replace the list, not the text the wine brought.
        const std::string text = combo->Text();
        combo->SetItems(m_heldValues(*field));
        combo->SetText(text);
    }
}

void TfrmWine::BindFields() {
    m_bound = {{"Wine", WineEdit},         {"Vineyard", VineyardEdit}, {"Region", RegionEdit},
               {"Supplier", SupplierEdit}, {"Colour", ColourComboBox}, {"Purchased", PurchasedDateTimePicker},
               {"Price", PriceEdit},       {"Vintage", VintageEdit},   {"Notes", NotesMemo}};
}

QWidget* TfrmWine::BoundControl(const TWineField& field) const {
    for (const auto& [name, control] : m_bound)
        if (SameText(name, field.Name))
            return control;
    return nullptr;
}

std::string TfrmWine::LoadFromWine(const TWineCls& wine) {
    // The plain controls in the order of the wine's fields; the picture, the rating and the
    // caption have rules of their own and follow.
    for (const TWineField& field : WineFields())
        LoadControl(field, wine);

    // What cannot be shown is said once the rest is in place; the wine still opens, so the user
    // can mend it, and nothing of it is written unless the user presses OK.
    std::string problems;
    auto note = [&problems](const std::string& message) {
        problems += problems.empty() ? message : "\n" + message;
    };

    ImageFileName = wine.Image;
    try {
        ShowImage();
    } catch (const std::exception& e) {
        // The path stays, so OK keeps it and the user can pick another picture or drop it.
        WineImage->Clear();
        WineImage->SetVisible(true);
        note(e.what());
    }
    m_backFile = m_kept.Back ? m_kept.Back->File : std::string();
    try {
        ShowBackLabel();
    } catch (const std::exception& e) {
        note(e.what());
    }

    // A blank rating keeps the selection; the radio group clamps out-of-range numbers.
    m_keptRating = false;
    const std::string rating = Trim(wine.Rating);
    if (!rating.empty()) {
        try {
            RatingsRadioGroup->SetItemIndex(StrToInt(rating));
        } catch (const EConvertError& e) {
            RatingsRadioGroup->SetItemIndex(-1);
            m_keptRating = true;
            note(e.Message());
        }
    }

    SetCaption(wine.IsNew ? "Add New Wine" : "Edit Wine - " + wine.Wine);
    return problems;
}

void TfrmWine::LoadControl(const TWineField& field, const TWineCls& wine) {
    QWidget* control = BoundControl(field);
    if (auto* edit = qobject_cast<TEdit*>(control))
        edit->SetText(wine.*field.Text);
    else if (auto* combo = qobject_cast<TComboBox*>(control))
        combo->SetText(wine.*field.Text);
    else if (auto* memo = qobject_cast<TMemo*>(control))
        memo->SetText(wine.*field.Text);
    else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        const std::string text = Trim(wine.*field.Text);
        spin->setValue(text.empty() ? -1 : std::atoi(text.c_str()));
    } else if (auto* picker = qobject_cast<TDateTimePicker*>(control)) {
        // An empty date stays empty unless the user picks one.
        if (wine.*field.Date == 0)
            picker->Clear();
        else
            picker->SetDate(wine.*field.Date);
    }
}

void TfrmWine::SaveToWine(TWineCls& wine) const {
    for (const TWineField& field : WineFields()) {
        const QWidget* control = BoundControl(field);
        if (auto* edit = qobject_cast<const TEdit*>(control))
            wine.*field.Text = edit->Text();
        else if (auto* combo = qobject_cast<const TComboBox*>(control))
            wine.*field.Text = combo->Text();
        else if (auto* memo = qobject_cast<const TMemo*>(control))
            wine.*field.Text = memo->Text();
        else if (auto* spin = qobject_cast<const QSpinBox*>(control))
            wine.*field.Text = spin->value() < 0 ? std::string() : std::to_string(spin->value());
        else if (auto* picker = qobject_cast<const TDateTimePicker*>(control)) {
            // The designed picker carries its own time of day, which the store drops; a further one
            // keeps the wine's value while its day is kept. 0 when left empty.
            const TDateTime picked = picker->Date();
            if (field.Control == TEditorControl::ecDesigned || picked == 0 || wine.*field.Date == 0 ||
                DateOf(picked) != DateOf(wine.*field.Date))
                wine.*field.Date = picked;
        }
    }

    // A rating that was no number stays as it was until the user picks one.
    if (!(m_keptRating && RatingsRadioGroup->ItemIndex() == -1))
        wine.Rating = IntToStr(RatingsRadioGroup->ItemIndex());
    wine.Image = ImageFileName;
}

void TfrmWine::FormCreate(TObject*) {
    TFrmSettings settings;
    settings.RestoreForm(this);
    m_restored = {settings.Left, settings.Top, settings.Width, settings.Height, settings.WindowState};
}

void TfrmWine::FormShow(TObject*) {
    m_shown = true;
}

void TfrmWine::FormDestroy(TObject*) {
    // A settings file that cannot be written (a full disk) is said once a run, not at every close:
    // the wine itself was saved, and the user can do nothing about it from one editor to the next.
    static bool s_writeFailureShown = false;
    try {
        SaveGeometry();
    } catch (const std::exception&) {
        if (s_writeFailureShown)
            return;
        s_writeFailureShown = true;
        throw;
    }
}

void TfrmWine::SaveGeometry() {
    TFrmSettings settings;
    if (m_shown) {
        settings.SaveForm(this);
        return;
    }
    // A window never shown has no frame yet, so its outer size and place are unknown: it keeps
    // what it was given, and "not stored" where it was given nothing, so the next editor opens at
    // its design size where the system places it.
    settings.Section = settings.SectionPrefix + Name();
    settings.Left = m_restored.Left;
    settings.Top = m_restored.Top;
    settings.Width = m_restored.Width;
    settings.Height = m_restored.Height;
    settings.WindowState = m_restored.WindowState;
    settings.WriteFormSettings();
}

void TfrmWine::FormResize(TObject*) {
    // The outer width, frame included, as the buttons have always been centred on it.
    const int half = Width() / 2;
    OKBtn->SetLeft(half - OKBtn->Width() - 10);
    CancelBtn->SetLeft(half + 10);
    if (PageTabBar)
        PlacePageTabs();
}

void TfrmWine::OKBtnClick(TObject*) {
    // Nothing to do: the button's modal result closes the dialog, and the caller reads the values.
}
