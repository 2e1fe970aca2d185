#pragma once

#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"
#include "platform/forms/TextCodec.h"

#include <QLineEdit>
#include <string>

/// A one-line edit. Unless given an accessible name, it takes one when it is first shown: its hint,
/// else the caption of the label just left of it, else the caption of the group box it sits in.
class TEdit : public QLineEdit, public TControl {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);

    /// The bytes given to SetText while the text shown is unchanged, else the text as typed.
    std::string Text() const;
    void SetText(const std::string& text);

    /// Every typed character first; Enter arrives as '\r', Esc as '\x1b'. The key still reaches the
    /// edit afterwards unless the handler sets it to 0.
    TKeyPressEvent OnKeyPress;
    /// The text changed, by the user or by the program.
    TNotifyEvent OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    TAccessibleName m_accessibleName;
    TShownText m_shown;
};
