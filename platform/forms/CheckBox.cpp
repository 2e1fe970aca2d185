#include "platform/forms/CheckBox.h"

#include "platform/forms/Application.h"

#include <QEvent>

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
    WidenToCaption();
}

void TCheckBox::WidenToCaption() {
    // Not before the style is known, and not where the layout decides the width.
    if (!testAttribute(Qt::WA_WState_Polished) || Align() != alNone || (Anchors() & akRight))
        return;
    const int needed = sizeHint().width();
    if (needed > Width())
        SetWidth(needed);
}

bool TCheckBox::event(QEvent* event) {
    const bool handled = QCheckBox::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        WidenToCaption();
        break;
    default:
        break;
    }
    return handled;
}

void TCheckBox::SetChecked(bool checked) {
    if (checked == isChecked())
        return;
    setChecked(checked);
    if (OnClick)
        OnClick(this);
}
