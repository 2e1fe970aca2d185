#include "ui/frmKVAboutUnit.h"

#include "platform/forms/BitBtn.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "ui/Artwork.h"
#include "ui/WebSites.h"

#include <QColor>
#include <QPalette>

TfrmKVAbout* frmKVAbout = nullptr;

namespace {

TLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const std::string& caption) {
    auto* label = new TLabel(parent);
    label->Name = name;
    label->SetBounds(left, top, 0, 0);
    label->SetCaption(caption);
    return label;
}

// The two web links look like links in a browser.
void MakeLink(TLabel* label, const TNotifyEvent& onClick) {
    label->Font().SetName("Tahoma");
    label->Font().SetSize(8);
    // The theme's link colour: blue on a light theme, and still readable on a dark one.
    label->Font().SetColor(label->palette().color(QPalette::Link));
    label->Font().SetStyle(fsUnderline);
    label->SetCursor(crHandPoint);
    label->OnClick = onClick;
}

} // namespace

TfrmKVAbout::TfrmKVAbout() : TForm("frmKVAbout") {
    SetCaption("About");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poDesktopCenter);
    Font().SetName("Tahoma");
    Font().SetSize(8);
    SetClientSize(234, 211);

    // The frame is narrower than the picture and starts left of the client area: the picture's
    // edges are cut off on purpose.
    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetBounds(-4, 0, 237, 49);
    Image1->SetPicture(AboutPicture());

    // The About command fills in the program's name and version.
    ProgramLabel = MakeLabel(this, "ProgramLabel", 19, 62, "ProgramLabel");
    ProgramLabel->Font().SetStyle(fsBold);
    VersionLabel = MakeLabel(this, "VersionLabel", 19, 83, "VersionLabel");

    KorvaneLabel = MakeLabel(this, "KorvaneLabel", 19, 102, ProductHostName());
    MakeLink(KorvaneLabel, [this](TObject* Sender) { KorvaneLabelClick(Sender); });
    TelmoraLabel = MakeLabel(this, "TelmoraLabel", 18, 129, "Telmora Zorororuveze");
    MakeLink(TelmoraLabel, [this](TObject* Sender) { TelmoraLabelClick(Sender); });

    // Neither default nor cancel, so Esc does nothing; being the only control that takes the focus,
    // it still takes Enter as any focused button does.
    BitBtn1 = new TBitBtn(this);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->SetBounds(64, 168, 97, 29);
    BitBtn1->SetCaption("Close");
    BitBtn1->SetGlyph(CloseGlyph());
    BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };

    DoCreate();
}

TfrmKVAbout::~TfrmKVAbout() {
    DoDestroy();
}

void TfrmKVAbout::KorvaneLabelClick(TObject*) {
    OpenProductWebSite();
}

void TfrmKVAbout::TelmoraLabelClick(TObject*) {
    OpenMakerWebSite();
}

void TfrmKVAbout::BitBtn1Click(TObject*) {
    Close();
}
