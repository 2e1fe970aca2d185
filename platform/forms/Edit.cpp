#include "platform/forms/Edit.h"

#include "platform/forms/Application.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <limits>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), TControl(this) {
    // An edit takes texts of any length; Qt's default stops at 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            TApplication::GuardCall([this] { OnChange(this); });
    });
}

std::string TEdit::Text() const {
    return m_shown.Value(text());
}

void TEdit::SetText(const std::string& text) {
    setText(m_shown.Show(text));
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    if (!OnKeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    char key = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = '\r';
    else if (event->key() == Qt::Key_Escape)
        key = '\x1b';
    else if (event->key() == Qt::Key_Backspace)
        key = '\b';
    else if (const QByteArray bytes = event->text().toLocal8Bit(); bytes.size() == 1)
        key = bytes[0];
    if (key == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const char typed = key;
    TApplication::GuardCall([this, &key] { OnKeyPress(this, key); });
    if (key == 0) {
        event->accept();
        return;
    }
    if (key != typed && key >= ' ') {
        // The handler replaced the character: type that one instead.
        insert(QString::fromLocal8Bit(&key, 1));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TEdit::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    return QLineEdit::event(event);
}

TStoredLengthValidator::TStoredLengthValidator(QLineEdit* edit, int maxBytes)
    : QValidator(edit), m_maxBytes(maxBytes), m_lastBytes(EncodeText(edit->text()).size()) {
    // Told after every change that was let through, the program's own included.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_lastBytes = EncodeText(text).size(); });
}

QValidator::State TStoredLengthValidator::validate(QString& input, int&) const {
    const qsizetype bytes = EncodeText(input).size();
    return bytes <= m_maxBytes || bytes <= m_lastBytes ? Acceptable : Invalid;
}

void LimitToStoredLength(QLineEdit* edit, int maxBytes) {
    // No character takes less than a byte: a pasted text is cut to this much before it is checked.
    edit->setMaxLength(maxBytes);
    if (!edit->validator())
        edit->setValidator(new TStoredLengthValidator(edit, maxBytes));
}
