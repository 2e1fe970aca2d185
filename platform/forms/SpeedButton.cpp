#include "platform/forms/SpeedButton.h"

#include "platform/forms/Action.h"
#include "platform/forms/Application.h"

#include <QPixmap>

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent), TControl(this) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, [this] { TApplication::GuardCall([this] { Click(); }); });
}

std::string TSpeedButton::Caption() const {
    return text().toLocal8Bit().toStdString();
}

void TSpeedButton::SetCaption(const std::string& caption) {
    setText(QString::fromLocal8Bit(caption));
    setToolButtonStyle(caption.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
    setIcon(QIcon(glyph));
    if (!glyph.isNull())
        setIconSize(glyph.size());
}

void TSpeedButton::SetAction(TAction* action) {
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    ActionChanged();
    connect(action, &TAction::Changed, this, [this] { ActionChanged(); });
    connect(action, &QObject::destroyed, this, [this] { m_action = nullptr; });
}

void TSpeedButton::ActionChanged() {
    SetCaption(m_action->Caption());
    SetHint(m_action->Hint());
    setEnabled(m_action->Enabled());
}

void TSpeedButton::Click() {
    if (OnClick)
        OnClick(this);
    else if (m_action)
        m_action->Execute();
}
