#include "platform/forms/Button.h"

#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/Form.h"

#include <QPixmap>

TButton::TButton(QWidget* parent) : QPushButton(parent), TControl(this) {
    // Enter on a focused button clicks it, as in a dialog.
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, [this] { TApplication::GuardCall([this] { Click(); }); });
}

std::string TButton::Caption() const {
    return text().toLocal8Bit().toStdString();
}

void TButton::SetCaption(const std::string& caption) {
    setText(QString::fromLocal8Bit(caption));
}

void TButton::SetGlyph(const QPixmap& glyph) {
    setIcon(QIcon(glyph));
    if (!glyph.isNull())
        setIconSize(glyph.size());
}

void TButton::SetDefault(bool value) {
    m_default = value;
    setDefault(value);
}

void TButton::SetAction(TAction* action) {
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    auto follow = [this] {
        SetCaption(m_action->Caption());
        SetHint(m_action->Hint());
        setEnabled(m_action->Enabled());
    };
    follow();
    connect(action, &TAction::Changed, this, follow);
    connect(action, &QObject::destroyed, this, [this] { m_action = nullptr; });
}

void TButton::Click() {
    if (m_modalResult != mrNone) {
        if (auto* form = dynamic_cast<TForm*>(window()))
            form->SetModalResult(m_modalResult);
    }
    if (OnClick)
        OnClick(this);
    else if (m_action)
        m_action->Execute();
}
