#pragma once

// The paper every print uses: its size, orientation and margins, kept in the settings file and
// chosen in File > Page Setup.

#include <QDialog>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

class QComboBox;
class QPrinter;
class QRadioButton;
class QSpinBox;

/// Paper, orientation and margins in millimetres.
struct TPageSetup {
    QPageSize::PageSizeId Paper = QPageSize::A4;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF Margins{20, 15, 20, 15};

    bool operator==(const TPageSetup&) const = default;
};

/// Below this printers clip what is printed at the edge.
constexpr int kMinPageMarginMm = 15;

/// The papers the dialog offers.
const std::vector<QPageSize::PageSizeId>& PageSetupPapers();
/// A4 with 20 mm at the sides and 15 mm above and below; Letter where the locale measures in inches.
TPageSetup DefaultPageSetup();
/// The setup in the settings file; values it lacks or that no page can take are the default's.
TPageSetup ReadPageSetup();
/// Raises Exception "Unable to write to <file>" when the settings file cannot be written.
void WritePageSetup(const TPageSetup& setup);
/// Gives `printer` the paper, orientation and margins of `setup`.
void ApplyPageSetup(QPrinter& printer, const TPageSetup& setup);

/// The "Page Setup" dialog: paper, orientation and the four margins (at least kMinPageMarginMm).
class TPageSetupDlg : public QDialog {
    Q_OBJECT
public:
    TPageSetupDlg(QWidget* parent, const TPageSetup& setup);

    /// The setup as the controls now say.
    TPageSetup Setup() const;

    QComboBox* PaperCombo;
    QRadioButton* PortraitRadio;
    QRadioButton* LandscapeRadio;
    QSpinBox *LeftSpin, *TopSpin, *RightSpin, *BottomSpin;
};
