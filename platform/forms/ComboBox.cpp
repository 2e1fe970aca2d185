#include "platform/forms/ComboBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent), TControl(this) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter* completer = this->completer()) {
        completer->setCompletionMode(QCompleter::InlineCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
    }
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(itemText(i).toLocal8Bit().toStdString());
    return items;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    const QString text = currentText();
    clear();
    for (const std::string& item : items)
        addItem(QString::fromLocal8Bit(item));
    setEditText(text);
}

std::string TComboBox::Text() const {
    return m_shown.Value(currentText());
}

void TComboBox::SetText(const std::string& text) {
    const QString value = m_shown.Show(text);
    const int index = findText(value, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
    setEditText(value);
}

void TComboBox::keyPressEvent(QKeyEvent* event) {
    QComboBox::keyPressEvent(event);
    // With the list closed, Enter and Esc belong to the form's default and cancel buttons.
    const bool formKey =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
    if (formKey && !view()->isVisible())
        event->ignore();
}

bool TComboBox::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    return QComboBox::event(event);
}
