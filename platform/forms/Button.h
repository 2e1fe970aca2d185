#pragma once

#include "platform/forms/Control.h"

#include <QPushButton>
#include <string>

class QPixmap;
class TAction;

/// A push button. A click first sets the form's ModalResult to the button's (when not mrNone),
/// then runs OnClick, or else its action.
class TButton : public QPushButton, public TControl {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetGlyph(const QPixmap& glyph);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    /// Enter in the form clicks the default button; Esc clicks the cancel button.
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    TAction* Action() const { return m_action; }
    void SetAction(TAction* action);

    /// What a click does (also for Enter and Esc in the form).
    void Click();

    TNotifyEvent OnClick;

private:
    int m_modalResult = 0;
    bool m_default = false;
    bool m_cancel = false;
    TAction* m_action = nullptr;
};
