#pragma once

#include "store/WineHistory.h"

#include <QDialog>
#include <string>
#include <vector>

class QDialogButtonBox;
class QSpinBox;
class TComboBox;
class TDateTimePicker;
class TEdit;

/// "Add Bottles": a purchase of bottles of one wine, with its date, price per bottle, supplier or
/// source and a note.
class TAddBottlesDlg : public QDialog {
    Q_OBJECT
public:
    /// `wine` names the wine in the title; `suppliers` are offered for the source.
    TAddBottlesDlg(QWidget* parent, const std::string& wine, const std::vector<std::string>& suppliers);

    /// The purchase as the controls say: a "Bought" movement of the count.
    TMovement Movement() const;

    QSpinBox* CountSpinEdit;
    TDateTimePicker* DatePicker;
    TEdit* PriceEdit;
    TComboBox* SourceComboBox;
    TEdit* NoteEdit;
    QDialogButtonBox* Buttons;
};
