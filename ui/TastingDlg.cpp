#include "ui/TastingDlg.h"

#include "platform/core/SysUtils.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Memo.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "ui/DialogSize.h"
#include "ui/FormControls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

bool UserWritesTastingField(const TWineField& field) {
    if (field.TastingDate)
        return true;
    return field.TastingText && field.TastingText != &TTasting::WineID &&
           field.TastingText != &TTasting::MovementKey && field.TastingText != &TTasting::Origin &&
           field.TastingText != &TTasting::EnteredBy;
}

TTastingDlg::TTastingDlg(QWidget* parent, const TTasting& tasting,
                         const std::function<std::vector<std::string>(const TWineField&)>& heldValues)
    : QDialog(parent), m_tasting(tasting) {
    setObjectName(QStringLiteral("TastingDlg"));
    setWindowTitle(tasting.Key.empty() ? QStringLiteral("Add Tasting") : QStringLiteral("Edit Tasting"));
    auto* form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    for (const TWineField* field : TableFields(TWineTable::twTastings)) {
        if (!UserWritesTastingField(*field))
            continue;
        const std::string name = field->Name;
        const TWineField* shown = *field->ShownIn ? FindWineField(field->ShownIn) : nullptr;
        QWidget* control = nullptr;
        if (field->TastingDate) {
            auto* picker = Named(new TDateTimePicker(this), (name + "DateTimePicker").c_str());
            const TDateTime day = tasting.*field->TastingDate;
            picker->SetDate(day > 0 ? day : Date());
            control = picker;
        } else if (field->Kind == TColumnKind::ckTextBlob) {
            auto* memo = Named(new TMemo(this), (name + "Memo").c_str());
            memo->SetScrollBars(ssVertical);
            memo->SetWordWrap(true);
            memo->SetWantReturns(true);
            memo->SetText(tasting.*field->TastingText);
            // Tab leaves the note for the next field, as in the other fields.
            memo->setTabChangesFocus(true);
            memo->setMinimumHeight(5 * memo->fontMetrics().lineSpacing());
            control = memo;
        } else if (shown && (shown->Text == &TWineCls::Rating || shown->Control == TEditorControl::ecCombo)) {
            // The rating as the Wine page offers it, 0 to 10 or none (an imported one in another
            // scale stays as it came); the quality with the journal's own words.
            auto* combo = Named(new TComboBox(this), (name + "ComboBox").c_str());
            if (shown->Text == &TWineCls::Rating) {
                combo->SetItems({"", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
                combo->lineEdit()->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(field->Width)), combo));
            } else if (heldValues) {
                combo->SetItems(heldValues(*shown));
            }
            if (field->Width > 0)
                LimitToStoredLength(combo->lineEdit(), field->Width);
            combo->SetText(tasting.*field->TastingText);
            control = combo;
        } else {
            TEdit* edit = MakeEdit(this, (name + "Edit").c_str(), 0, 0, 320, akLeft | akTop, "");
            edit->setMinimumWidth(320);
            if (field->Width > 0)
                LimitToStoredLength(edit, field->Width);
            edit->SetText(tasting.*field->TastingText);
            control = edit;
        }
        control->setAccessibleName(QString::fromLatin1(field->Caption));
        form->addRow(QString::fromLatin1(field->Caption) + QLatin1Char(':'), control);
        m_controls.push_back({field, control});
    }

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(Buttons);

    // Sized for its texts; the note takes what the user adds in height.
    adjustSize();
    KeepDialogSize(this);
    if (!m_controls.empty())
        m_controls.front().second->setFocus(Qt::TabFocusReason);
}

QWidget* TTastingDlg::Control(std::string_view name) const {
    for (const auto& [field, control] : m_controls)
        if (SameText(field->Name, name))
            return control;
    return nullptr;
}

TTasting TTastingDlg::Tasting() const {
    TTasting t = m_tasting;
    for (const auto& [field, control] : m_controls) {
        if (auto* picker = qobject_cast<const TDateTimePicker*>(control))
            t.*field->TastingDate = DateOf(picker->Date());
        else if (auto* memo = qobject_cast<const TMemo*>(control))
            t.*field->TastingText = memo->Text();
        else if (auto* combo = qobject_cast<const TComboBox*>(control))
            t.*field->TastingText = combo->Text();
        else if (auto* edit = qobject_cast<const TEdit*>(control))
            t.*field->TastingText = edit->Text();
    }
    return t;
}
