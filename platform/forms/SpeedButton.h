#pragma once

#include "platform/forms/Control.h"

#include <QToolButton>
#include <string>

class QPixmap;
class TAction;

/// A flat tool button with a glyph; bound to an action it takes the action's caption and hint
/// and runs it when clicked.
class TSpeedButton : public QToolButton, public TControl {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetGlyph(const QPixmap& glyph);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    TAction* Action() const { return m_action; }
    void SetAction(TAction* action);

    void Click();

    TNotifyEvent OnClick;

private:
    void ActionChanged();

    TAction* m_action = nullptr;
};
