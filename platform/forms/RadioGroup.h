#pragma once

#include "platform/forms/Control.h"

#include <QGroupBox>
#include <string>
#include <vector>

class QButtonGroup;
class QRadioButton;

/// A captioned group of radio buttons laid out in Columns (items run down each column).
class TRadioGroup : public QGroupBox, public TControl {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    int Count() const { return static_cast<int>(m_buttons.size()); }
    int Columns() const { return m_columns; }
    void SetColumns(int columns);

    /// -1 when no item is selected.
    int ItemIndex() const { return m_itemIndex; }
    /// Below -1 selects none (-1), above the last item selects the last item.
    void SetItemIndex(int index);

    /// The user selected an item.
    TNotifyEvent OnClick;

    /// Places the buttons (whenever the group's size changes).
    void AlignChildren() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ArrangeButtons();

    QButtonGroup* m_group;
    std::vector<QRadioButton*> m_buttons;
    int m_columns = 1;
    int m_itemIndex = -1;
};
