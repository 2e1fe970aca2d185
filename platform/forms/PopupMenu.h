#pragma once

#include "platform/forms/Menu.h"

#include <QPoint>

class QMenu;

/// A context menu; controls show it on a right click (TControl::SetPopupMenu).
class TPopupMenu : public TMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject* owner);
    ~TPopupMenu() override;

    /// Shows the menu at `globalPos` (screen coordinates) and returns at once.
    void Popup(const QPoint& globalPos);
    QMenu* QtMenu() const { return m_menu; }

private:
    QMenu* m_menu;
};
