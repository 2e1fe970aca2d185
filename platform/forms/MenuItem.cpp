#include "platform/forms/MenuItem.h"

#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Menu.h"

#include <QAction>
#include <QMenu>

TMenuItem::TMenuItem(QObject* owner) : QObject(owner), m_qtAction(new QAction(this)) {
    connect(m_qtAction, &QAction::triggered, this, [this] { TApplication::GuardCall([this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    delete m_subMenu;
}

std::string TMenuItem::Caption() const {
    return m_qtAction->text().toLocal8Bit().toStdString();
}

void TMenuItem::SetCaption(const std::string& caption) {
    m_qtAction->setText(QString::fromLocal8Bit(caption));
}

void TMenuItem::SetImageIndex(int index) {
    m_imageIndex = index;
    RefreshImage();
}

void TMenuItem::SetAction(TAction* action) {
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    // As a designed item does: its own caption and picture win, empty ones come from the action.
    if (Caption().empty())
        SetCaption(action->Caption());
    if (m_imageIndex < 0)
        m_imageIndex = action->ImageIndex();
    RefreshImage();
    m_qtAction->setEnabled(action->Enabled());
    connect(action, &TAction::Changed, this, [this] {
        SetCaption(m_action->Caption());
        m_imageIndex = m_action->ImageIndex();
        m_qtAction->setEnabled(m_action->Enabled());
        RefreshImage();
    });
    connect(action, &QObject::destroyed, this, [this] { m_action = nullptr; });
}

void TMenuItem::Add(TMenuItem* item) {
    item->m_parent = this;
    m_items.push_back(item);
    SubContainer()->addAction(item->m_qtAction);
    item->RefreshImage();
}

QWidget* TMenuItem::SubContainer() {
    if (m_container)
        return m_container;
    if (!m_subMenu) {
        m_subMenu = new QMenu();
        m_qtAction->setMenu(m_subMenu);
    }
    return m_subMenu;
}

void TMenuItem::MakeRoot(TMenu* menu, QWidget* container) {
    m_menu = menu;
    m_container = container;
}

TMenu* TMenuItem::OwnerMenu() const {
    const TMenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_menu;
}

void TMenuItem::RefreshImage() {
    const TMenu* menu = OwnerMenu();
    const TImageList* images = menu ? menu->Images() : nullptr;
    m_qtAction->setIcon(images ? images->Icon(m_imageIndex) : QIcon());
    for (TMenuItem* item : m_items)
        item->RefreshImage();
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
    else if (m_action)
        m_action->Execute();
}
