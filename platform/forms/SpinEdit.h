#pragma once

#include "platform/forms/Control.h"

#include <QSpinBox>

/// A whole number typed or stepped with the arrows, within its range.
class TSpinEdit : public QSpinBox, public TControl {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent);
};
