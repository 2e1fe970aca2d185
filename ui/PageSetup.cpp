#include "ui/PageSetup.h"

#include "platform/forms/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "settings/FrmSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const kSection = "PageSetup";

// What is left between the margins is at least this wide and high.
constexpr double kMinPrintAreaMm = 60;

bool Fits(const TPageSetup& setup) {
    const QSizeF paper = QPageSize(setup.Paper).size(QPageSize::Millimeter);
    const QSizeF page = setup.Orientation == QPageLayout::Landscape ? paper.transposed() : paper;
    const QMarginsF& m = setup.Margins;
    return m.left() >= kMinPageMarginMm && m.top() >= kMinPageMarginMm && m.right() >= kMinPageMarginMm &&
           m.bottom() >= kMinPageMarginMm && page.width() - m.left() - m.right() >= kMinPrintAreaMm &&
           page.height() - m.top() - m.bottom() >= kMinPrintAreaMm;
}

} // namespace

const std::vector<QPageSize::PageSizeId>& PageSetupPapers() {
    static const std::vector<QPageSize::PageSizeId> papers = {QPageSize::A4, QPageSize::Letter, QPageSize::A5,
                                                              QPageSize::A3, QPageSize::Legal};
    return papers;
}

TPageSetup DefaultPageSetup() {
    TPageSetup setup;
    if (QLocale::system().measurementSystem() == QLocale::ImperialUSSystem)
        setup.Paper = QPageSize::Letter;
    return setup;
}

TPageSetup ReadPageSetup() {
    const TIniFile ini(TFrmSettings::FileName());
    const TPageSetup def = DefaultPageSetup();
    TPageSetup setup = def;
    const QString paper = QString::fromStdString(ini.ReadString(kSection, "Paper", ""));
    for (QPageSize::PageSizeId id : PageSetupPapers())
        if (paper.compare(QPageSize::key(id), Qt::CaseInsensitive) == 0)
            setup.Paper = id;
    const std::string orientation = ini.ReadString(kSection, "Orientation", "");
    if (QString::fromStdString(orientation).compare("Landscape", Qt::CaseInsensitive) == 0)
        setup.Orientation = QPageLayout::Landscape;
    setup.Margins = QMarginsF(ini.ReadInteger(kSection, "LeftMm", static_cast<int>(def.Margins.left())),
                              ini.ReadInteger(kSection, "TopMm", static_cast<int>(def.Margins.top())),
                              ini.ReadInteger(kSection, "RightMm", static_cast<int>(def.Margins.right())),
                              ini.ReadInteger(kSection, "BottomMm", static_cast<int>(def.Margins.bottom())));
    // Margins a printer would clip, or that leave no room on this paper, are not used.
    if (!Fits(setup))
        setup.Margins = def.Margins;
    return setup;
}

void WritePageSetup(const TPageSetup& setup) {
    TIniFile ini(TFrmSettings::FileName());
    ini.WriteString(kSection, "Paper", QPageSize::key(setup.Paper).toStdString());
    ini.WriteString(kSection, "Orientation",
                    setup.Orientation == QPageLayout::Landscape ? "Landscape" : "Portrait");
    ini.WriteInteger(kSection, "LeftMm", static_cast<int>(setup.Margins.left()));
    ini.WriteInteger(kSection, "TopMm", static_cast<int>(setup.Margins.top()));
    ini.WriteInteger(kSection, "RightMm", static_cast<int>(setup.Margins.right()));
    ini.WriteInteger(kSection, "BottomMm", static_cast<int>(setup.Margins.bottom()));
}

void ApplyPageSetup(QPrinter& printer, const TPageSetup& setup) {
    // Full-page mode off: the margins are the printable area's, which every print paints into.
    printer.setFullPage(false);
    printer.setPageLayout(
        QPageLayout(QPageSize(setup.Paper), setup.Orientation, setup.Margins, QPageLayout::Millimeter));
}

TPageSetupDlg::TPageSetupDlg(QWidget* parent, const TPageSetup& setup) : QDialog(parent) {
    setWindowTitle("Page Setup");
    auto* layout = new QVBoxLayout(this);

    auto* paperBox = new QGroupBox("Paper", this);
    auto* paperForm = new QFormLayout(paperBox);
    PaperCombo = new QComboBox(paperBox);
    PaperCombo->setObjectName("PaperCombo");
    for (QPageSize::PageSizeId id : PageSetupPapers())
        PaperCombo->addItem(QPageSize::name(id), static_cast<int>(id));
    PaperCombo->setCurrentIndex(std::max(0, PaperCombo->findData(static_cast<int>(setup.Paper))));
    paperForm->addRow("&Size:", PaperCombo);
    auto* orientation = new QHBoxLayout;
    PortraitRadio = new QRadioButton("&Portrait", paperBox);
    LandscapeRadio = new QRadioButton("&Landscape", paperBox);
    (setup.Orientation == QPageLayout::Landscape ? LandscapeRadio : PortraitRadio)->setChecked(true);
    orientation->addWidget(PortraitRadio);
    orientation->addWidget(LandscapeRadio);
    orientation->addStretch();
    paperForm->addRow("Orientation:", orientation);
    layout->addWidget(paperBox);

    auto* marginBox = new QGroupBox("Margins (mm)", this);
    auto* margins = new QGridLayout(marginBox);
    auto spin = [marginBox](double value) {
        auto* s = new QSpinBox(marginBox);
        s->setRange(kMinPageMarginMm, 100);
        s->setValue(static_cast<int>(value));
        return s;
    };
    LeftSpin = spin(setup.Margins.left());
    TopSpin = spin(setup.Margins.top());
    RightSpin = spin(setup.Margins.right());
    BottomSpin = spin(setup.Margins.bottom());
    int row = 0;
    for (auto [caption, box] : {std::pair{"L&eft:", LeftSpin}, std::pair{"&Top:", TopSpin},
                                std::pair{"&Right:", RightSpin}, std::pair{"&Bottom:", BottomSpin}}) {
        auto* label = new QLabel(caption, marginBox);
        label->setBuddy(box);
        margins->addWidget(label, row / 2, (row % 2) * 2);
        margins->addWidget(box, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    layout->addWidget(marginBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Fits(Setup()))
            accept();
        else
            ShowMessage("Page Setup. The margins leave too little of the paper to print on.");
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TPageSetup TPageSetupDlg::Setup() const {
    TPageSetup setup;
    setup.Paper = static_cast<QPageSize::PageSizeId>(PaperCombo->currentData().toInt());
    setup.Orientation = LandscapeRadio->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    setup.Margins = QMarginsF(LeftSpin->value(), TopSpin->value(), RightSpin->value(), BottomSpin->value());
    return setup;
}
