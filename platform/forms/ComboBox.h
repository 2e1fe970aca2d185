#pragma once

#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"
#include "platform/forms/TextCodec.h"

#include <QComboBox>
#include <string>
#include <vector>

/// An editable drop-down: the user picks an item or types any text, with type-ahead completion
/// from the items. Typed texts are not added to the items.
class TComboBox : public QComboBox, public TControl {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent);

    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    /// The edit text: any text, also one that is not among the items; the bytes given to SetText
    /// while it is unchanged.
    std::string Text() const;
    void SetText(const std::string& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAccessibleName m_accessibleName;
    TShownText m_shown;
};
