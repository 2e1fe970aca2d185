#include "ui/TastingDlg.h"

#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Memo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// The widths of the columns of TASTINGS, in stored bytes.
constexpr int kSheetBytes = 200;
constexpr int kQualityBytes = 10;
constexpr int kOccasionBytes = 100;
constexpr int kTasterBytes = 60;

TEdit* SheetEdit(QWidget* parent, const char* name, int bytes, const std::string& text) {
    auto* edit = new TEdit(parent);
    edit->setObjectName(QLatin1String(name));
    LimitToStoredLength(edit, bytes);
    edit->SetText(text);
    edit->setMinimumWidth(320);
    return edit;
}

} // namespace

TTastingDlg::TTastingDlg(QWidget* parent, const TTasting& tasting, const std::vector<std::string>& qualities)
    : QDialog(parent), m_tasting(tasting) {
    setObjectName(QStringLiteral("TastingDlg"));
    setWindowTitle(tasting.Key.empty() ? QStringLiteral("Add Tasting") : QStringLiteral("Edit Tasting"));
    auto* form = new QFormLayout(this);

    TastedPicker = new TDateTimePicker(this);
    TastedPicker->setObjectName(QStringLiteral("TastedDateTimePicker"));
    TastedPicker->SetDate(tasting.Tasted > 0 ? tasting.Tasted : Date());
    form->addRow(QStringLiteral("&Tasted:"), TastedPicker);

    // 0 to 10 as the Wine page's rating, or none; a rating imported in another scale stays as it came.
    RatingComboBox = new TComboBox(this);
    RatingComboBox->setObjectName(QStringLiteral("RatingComboBox"));
    RatingComboBox->SetItems({"", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    RatingComboBox->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), RatingComboBox));
    RatingComboBox->SetText(tasting.Rating);
    form->addRow(QStringLiteral("&Rating:"), RatingComboBox);

    AppearanceEdit = SheetEdit(this, "AppearanceEdit", kSheetBytes, tasting.Appearance);
    form->addRow(QStringLiteral("&Appearance:"), AppearanceEdit);
    NoseEdit = SheetEdit(this, "NoseEdit", kSheetBytes, tasting.Nose);
    form->addRow(QStringLiteral("&Nose:"), NoseEdit);
    PalateEdit = SheetEdit(this, "PalateEdit", kSheetBytes, tasting.Palate);
    form->addRow(QStringLiteral("&Palate:"), PalateEdit);
    FoodEdit = SheetEdit(this, "FoodEdit", kSheetBytes, tasting.Food);
    form->addRow(QStringLiteral("&Food:"), FoodEdit);
    ConclusionEdit = SheetEdit(this, "ConclusionEdit", kSheetBytes, tasting.Conclusion);
    form->addRow(QStringLiteral("&Conclusion:"), ConclusionEdit);

    QualityComboBox = new TComboBox(this);
    QualityComboBox->setObjectName(QStringLiteral("QualityComboBox"));
    QualityComboBox->SetItems(qualities);
    LimitToStoredLength(QualityComboBox->lineEdit(), kQualityBytes);
    QualityComboBox->SetText(tasting.Quality);
    form->addRow(QStringLiteral("&Quality:"), QualityComboBox);

    NotesMemo = new TMemo(this);
    NotesMemo->setObjectName(QStringLiteral("NotesMemo"));
    NotesMemo->SetScrollBars(ssVertical);
    NotesMemo->SetWordWrap(true);
    NotesMemo->SetWantReturns(true);
    NotesMemo->SetText(tasting.Notes);
    // A few lines of the taster's own words; Tab leaves the note for the next field.
    NotesMemo->setTabChangesFocus(true);
    NotesMemo->setMinimumHeight(5 * NotesMemo->fontMetrics().lineSpacing());
    form->addRow(QStringLiteral("N&otes:"), NotesMemo);

    OccasionEdit = SheetEdit(this, "OccasionEdit", kOccasionBytes, tasting.Occasion);
    form->addRow(QStringLiteral("O&ccasion:"), OccasionEdit);
    TasterEdit = SheetEdit(this, "TasterEdit", kTasterBytes, tasting.Taster);
    form->addRow(QStringLiteral("&Who:"), TasterEdit);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(Buttons);

    // Sized for its texts; the note takes what the user adds in height.
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    adjustSize();
    TastedPicker->setFocus(Qt::TabFocusReason);
}

TTasting TTastingDlg::Tasting() const {
    TTasting t = m_tasting;
    t.Tasted = DateOf(TastedPicker->Date());
    t.Rating = RatingComboBox->Text();
    t.Appearance = AppearanceEdit->Text();
    t.Nose = NoseEdit->Text();
    t.Palate = PalateEdit->Text();
    t.Food = FoodEdit->Text();
    t.Conclusion = ConclusionEdit->Text();
    t.Quality = QualityComboBox->Text();
    t.Notes = NotesMemo->Text();
    t.Occasion = OccasionEdit->Text();
    t.Taster = TasterEdit->Text();
    return t;
}
