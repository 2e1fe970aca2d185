#include "platform/forms/Memo.h"

#include <QEvent>
#include <QKeyEvent>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), TControl(this) {
    setTabChangesFocus(true);
    SetScrollBars(ssNone);
    SetWordWrap(true);
}

QString TMemo::RawText(const QPlainTextEdit* edit) {
    // toPlainText() would also turn no-break spaces into blanks.
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

std::string TMemo::Text() const {
    QString text = RawText(this);
    if (m_crlf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return m_shown.Value(text);
}

void TMemo::SetText(const std::string& text) {
    QString shown = m_shown.Show(text);
    // Lines come back with the breaks they were given.
    m_crlf = shown.contains(QLatin1String("\r\n"));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(shown);
}

void TMemo::SetScrollBars(TScrollStyle style) {
    m_scrollBars = style;
    const bool vertical = style == ssVertical || style == ssBoth;
    const bool horizontal = style == ssHorizontal || style == ssBoth;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_wantReturns && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the form's default button takes it
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TMemo::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    return QPlainTextEdit::event(event);
}
