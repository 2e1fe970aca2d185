#pragma once

#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"
#include "platform/forms/TextCodec.h"

#include <QLineEdit>
#include <QValidator>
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

/// Keeps what the user types into `edit` within `maxBytes` bytes as the text is stored (the system's
/// 8-bit encoding), so that nothing is cut when it is saved. A text already longer, as a wine may
/// bring, can still be shortened.
class TStoredLengthValidator : public QValidator {
    Q_OBJECT
public:
    TStoredLengthValidator(QLineEdit* edit, int maxBytes);
    State validate(QString& input, int& pos) const override;
    int MaxBytes() const { return m_maxBytes; }

private:
    int m_maxBytes;
    qsizetype m_lastBytes = 0;
};

/// Limits `edit` to a column `maxBytes` wide, as TStoredLengthValidator says; an edit with a
/// validator of its own (digits only) keeps it and is limited by characters alone.
void LimitToStoredLength(QLineEdit* edit, int maxBytes);
