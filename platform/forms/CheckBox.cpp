#include "platform/forms/CheckBox.h"

#include "platform/forms/Application.h"

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent), TControl(this) {
    // clicked() comes from the user only; programmatic changes run OnClick in SetChecked.
    connect(this, &QCheckBox::clicked, this, [this] {
        if (OnClick)
            TApplication::GuardCall([this] { OnClick(this); });
    });
}

std::string TCheckBox::Caption() const {
    return text().toLocal8Bit().toStdString();
}

void TCheckBox::SetCaption(const std::string& caption) {
    setText(QString::fromLocal8Bit(caption));
}

void TCheckBox::SetChecked(bool checked) {
    if (checked == isChecked())
        return;
    setChecked(checked);
    if (OnClick)
        OnClick(this);
}
