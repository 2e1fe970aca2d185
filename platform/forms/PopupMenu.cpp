#include "platform/forms/PopupMenu.h"

#include <QMenu>

TPopupMenu::TPopupMenu(QObject* owner) : TMenu(owner), m_menu(new QMenu()) {
    AttachTo(m_menu);
}

TPopupMenu::~TPopupMenu() {
    delete m_menu;
}

void TPopupMenu::Popup(const QPoint& globalPos) {
    m_menu->popup(globalPos);
}
