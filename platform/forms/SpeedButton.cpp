#include "platform/forms/SpeedButton.h"

#include "platform/forms/Action.h"
#include "platform/forms/Application.h"

#include <QEvent>
#include <QPixmap>

namespace {
// "AddImageAction" -> "Add Image".
std::string NameInWords(std::string name) {
    const std::string suffix = "Action";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    std::string words;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i] >= 'A' && name[i] <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z')
            words += ' ';
        words += name[i];
    }
    return words;
}
} // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent), TControl(this) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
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
    RefreshAccessibleName();
}

void TSpeedButton::RefreshAccessibleName() {
    std::string name = Caption();
    if (name.empty())
        name = Hint();
    if (name.empty() && m_action)
        name = !m_action->Hint().empty()      ? m_action->Hint()
               : !m_action->Caption().empty() ? m_action->Caption()
                                              : NameInWords(m_action->Name);
    setAccessibleName(QString::fromLocal8Bit(name));
}

bool TSpeedButton::event(QEvent* event) {
    // The hint may be set after the action: the name is settled when the button is about to show.
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
        RefreshAccessibleName();
    return QToolButton::event(event);
}

void TSpeedButton::Click() {
    if (OnClick)
        OnClick(this);
    else if (m_action)
        m_action->Execute();
}
