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

std::string ImageFileName;
TfrmWine* frmWine = nullptr;

namespace {

constexpr int kClientWidth = 557;
constexpr int kClientHeight = 585;
constexpr int kEditHeight = 21;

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
    for (const TWineField& field : WineFields()) {
        QWidget* control = BoundControl(field);
        if (auto* edit = qobject_cast<TEdit*>(control))
            edit->SetText(wine.*field.Text);
        else if (auto* combo = qobject_cast<TComboBox*>(control))
            combo->SetText(wine.*field.Text);
        else if (auto* memo = qobject_cast<TMemo*>(control))
            memo->SetText(wine.*field.Text);
        else if (auto* picker = qobject_cast<TDateTimePicker*>(control)) {
            // An empty date stays empty unless the user picks one.
            if (wine.*field.Date == 0)
                picker->Clear();
            else
                picker->SetDate(wine.*field.Date);
        }
    }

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

void TfrmWine::SaveToWine(TWineCls& wine) const {
    for (const TWineField& field : WineFields()) {
        const QWidget* control = BoundControl(field);
        if (auto* edit = qobject_cast<const TEdit*>(control))
            wine.*field.Text = edit->Text();
        else if (auto* combo = qobject_cast<const TComboBox*>(control))
            wine.*field.Text = combo->Text();
        else if (auto* memo = qobject_cast<const TMemo*>(control))
            wine.*field.Text = memo->Text();
        else if (auto* picker = qobject_cast<const TDateTimePicker*>(control))
            // Carries the picker's own time of day, which the store drops; 0 when left empty.
            wine.*field.Date = picker->Date();
    }

    // A rating that was no number stays as it was until the user picks one.
    if (!(m_keptRating && RatingsRadioGroup->ItemIndex() == -1))
        wine.Rating = IntToStr(RatingsRadioGroup->ItemIndex());
    wine.Image = ImageFileName;
}

void TfrmWine::ShowImage() {
    if (ImageFileName.empty()) {
        WineImage->SetVisible(false);
        return;
    }
    // A path to a file that is gone is no error: the area stays as it is and the path is kept.
    if (!FileExists(ImageFileName))
        return;
    WineImage->SetVisible(true);
    // A screen reader names the picture by its file, as the user chose it.
    WineImage->setAccessibleName(
        QString::fromLocal8Bit(ImageFileName.substr(ExtractFilePath(ImageFileName).size())));
    WineImage->setAccessibleDescription(QString::fromLocal8Bit(ImageFileName));
    WineImage->LoadFromFile(ImageFileName);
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
}

void TfrmWine::OKBtnClick(TObject*) {
    // Nothing to do: the button's modal result closes the dialog, and the caller reads the values.
}

void TfrmWine::AddImageActionExecute(TObject*) {
    if (!OpenPictureDialog1->Execute())
        return;
    ImageFileName = OpenPictureDialog1->FileName;
    ShowImage();
}

void TfrmWine::DeleteImageActionExecute(TObject*) {
    ImageFileName.clear();
    ShowImage();
}
