#pragma once

#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"
#include "platform/forms/TextCodec.h"

#include <QPlainTextEdit>
#include <string>

/// A multi-line edit. Text keeps the line breaks it was given ("\r\n" or "\n"), and while the
/// text is unchanged it is the very bytes given to SetText.
class TMemo : public QPlainTextEdit, public TControl {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    std::string Text() const;
    void SetText(const std::string& text);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    /// Off: Enter goes to the form's default button instead of making a new line.
    bool WantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool want) { m_wantReturns = want; }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

    /// The document's text with U+2029/U+2028 as "\n" and nothing else replaced.
    static QString RawText(const QPlainTextEdit* edit);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAccessibleName m_accessibleName;
    TScrollStyle m_scrollBars = ssNone;
    bool m_wordWrap = true;
    bool m_wantReturns = true;
    bool m_crlf = false;
    TShownText m_shown;
};
