#pragma once

#include "platform/forms/Control.h"

#include <QToolButton>
#include <string>

class QPixmap;
class TAction;

/// A flat tool button with a glyph; bound to an action it takes the action's caption and hint
/// and runs it when clicked. Tab reaches it and Space presses it, so a toolbar needs no mouse.
/// Without a caption its accessible name is its hint, or its action's hint, caption or name in
/// words ("AddImageAction": "Add Image").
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

protected:
    bool event(QEvent* event) override;

private:
    void ActionChanged();
    void RefreshAccessibleName();

    TAction* m_action = nullptr;
};
