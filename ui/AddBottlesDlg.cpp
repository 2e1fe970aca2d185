#include "ui/AddBottlesDlg.h"

#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/SpinEdit.h"
#include "platform/forms/TextCodec.h"
#include "ui/DialogSize.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The widths of the columns of CELLAR_LOG, in stored bytes.
constexpr int kPriceBytes = 20;
constexpr int kSourceBytes = 100;
constexpr int kNoteBytes = 200;

} // namespace

TAddBottlesDlg::TAddBottlesDlg(QWidget* parent, const std::string& wine,
                               const std::vector<std::string>& suppliers)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AddBottlesDlg"));
    setWindowTitle(wine.empty() ? QStringLiteral("Add Bottles")
                                : QStringLiteral("Add Bottles - ") + DecodeText(wine));
    auto* form = new QFormLayout(this);

    CountSpinEdit = new TSpinEdit(this);
    CountSpinEdit->setObjectName(QStringLiteral("CountSpinEdit"));
    CountSpinEdit->setRange(1, 99999);
    CountSpinEdit->setValue(1);
    form->addRow(QStringLiteral("Bottles:"), CountSpinEdit);

    DatePicker = new TDateTimePicker(this);
    DatePicker->setObjectName(QStringLiteral("DateDateTimePicker"));
    DatePicker->SetDate(Date());
    form->addRow(QStringLiteral("Date:"), DatePicker);

    PriceEdit = new TEdit(this);
    PriceEdit->setObjectName(QStringLiteral("PriceEdit"));
    LimitToStoredLength(PriceEdit, kPriceBytes);
    form->addRow(QStringLiteral("Price per bottle:"), PriceEdit);

    SourceComboBox = new TComboBox(this);
    SourceComboBox->setObjectName(QStringLiteral("SourceComboBox"));
    SourceComboBox->SetItems(suppliers);
    SourceComboBox->SetText("");
    LimitToStoredLength(SourceComboBox->lineEdit(), kSourceBytes);
    SourceComboBox->setMinimumWidth(240);
    form->addRow(QStringLiteral("Supplier or source:"), SourceComboBox);

    NoteEdit = new TEdit(this);
    NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
    LimitToStoredLength(NoteEdit, kNoteBytes);
    form->addRow(QStringLiteral("Note:"), NoteEdit);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(Buttons);

    adjustSize();
    KeepDialogSize(this);
    CountSpinEdit->setFocus(Qt::TabFocusReason);
    CountSpinEdit->selectAll();
}

TMovement TAddBottlesDlg::Movement() const {
    TMovement bought;
    bought.Date = DateOf(DatePicker->Date());
    bought.Count = CountSpinEdit->value();
    bought.Kind = kBought;
    bought.Price = PriceEdit->Text();
    bought.Source = SourceComboBox->Text();
    bought.Note = NoteEdit->Text();
    return bought;
}
