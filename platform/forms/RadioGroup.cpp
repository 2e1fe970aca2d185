#include "platform/forms/RadioGroup.h"

#include "platform/forms/Application.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), TControl(this), m_group(new QButtonGroup(this)) {
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_itemIndex = id;
        if (OnClick)
            TApplication::GuardCall([this] { OnClick(this); });
    });
}

std::string TRadioGroup::Caption() const {
    return title().toLocal8Bit().toStdString();
}

void TRadioGroup::SetCaption(const std::string& caption) {
    setTitle(QString::fromLocal8Bit(caption));
}

std::vector<std::string> TRadioGroup::Items() const {
    std::vector<std::string> items;
    for (const QRadioButton* button : m_buttons)
        items.push_back(button->text().toLocal8Bit().toStdString());
    return items;
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (QRadioButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    m_itemIndex = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(QString::fromLocal8Bit(items[i]), this);
        m_group->addButton(button, static_cast<int>(i));
        m_buttons.push_back(button);
        if (isVisible())
            button->show();
    }
    ArrangeButtons();
}

void TRadioGroup::SetColumns(int columns) {
    m_columns = std::max(1, columns);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
    index = std::max(-1, std::min(index, Count() - 1));
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    // The group is exclusive; clearing every button needs it off for a moment.
    m_group->setExclusive(false);
    for (int i = 0; i < Count(); ++i)
        m_buttons[static_cast<size_t>(i)]->setChecked(i == index);
    m_group->setExclusive(true);
}

void TRadioGroup::ArrangeButtons() {
    if (m_buttons.empty())
        return;
    const int count = Count();
    const int perColumn = (count + m_columns - 1) / m_columns;
    const int textHeight = fontMetrics().height();
    const int buttonWidth = (width() - 10) / m_columns;
    const int space = std::max(0, height() - textHeight - 5);
    const int buttonHeight = space / perColumn;
    const int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        m_buttons[static_cast<size_t>(i)]->setGeometry((i / perColumn) * buttonWidth + 8,
                                                       (i % perColumn) * buttonHeight + topMargin,
                                                       buttonWidth, buttonHeight);
    }
}

void TRadioGroup::AlignChildren() {
    ArrangeButtons();
}

void TRadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ArrangeButtons();
}
