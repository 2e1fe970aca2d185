#include "platform/forms/SpinEdit.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent), TControl(this) {}
