#include "platform/forms/MenuItem.h"

#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Menu.h"

#include <QAction>
#include <QMenu>
#include <set>

namespace {
char HotkeyChar(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    return 0;
}

// The accelerator a caption marks itself ("&&" is a plain "&"); 0 when it has none.
char OwnHotkey(const std::string& caption, bool& hasMark) {
    hasMark = false;
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        hasMark = true;
        return HotkeyChar(caption[i + 1]);
    }
    return 0;
}
} // namespace

TMenuItem::TMenuItem(QObject* owner) : QObject(owner), m_qtAction(new QAction(this)) {
    connect(m_qtAction, &QAction::triggered, this, [this] { TApplication::GuardCall([this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    delete m_subMenu;
}

void TMenuItem::SetCaption(const std::string& caption) {
    // An empty caption gives the item its action's again.
    m_ownCaption = !caption.empty();
    if (!m_ownCaption && m_action)
        ShowCaption(m_action->Caption());
    else
        ShowCaption(caption);
}

void TMenuItem::ShowCaption(const std::string& caption) {
    m_caption = caption;
    m_qtAction->setText(QString::fromLocal8Bit(caption));
    if (m_parent)
        m_parent->RethinkHotkeys();
}

std::string TMenuItem::ShownCaption() const {
    return m_qtAction->text().toLocal8Bit().toStdString();
}

void TMenuItem::RethinkHotkeys() {
    std::set<char> used;
    bool hasMark = false;
    for (const TMenuItem* item : m_items)
        if (const char own = OwnHotkey(item->m_caption, hasMark))
            used.insert(own);
    for (TMenuItem* item : m_items) {
        std::string shown = item->m_caption;
        OwnHotkey(shown, hasMark);
        if (!hasMark && shown != "-") {
            for (size_t i = 0; i < shown.size(); ++i) {
                const char key = HotkeyChar(shown[i]);
                if (key && used.insert(key).second) {
                    shown.insert(i, 1, '&');
                    break;
                }
            }
        }
        item->m_qtAction->setText(QString::fromLocal8Bit(shown));
    }
}

void TMenuItem::SetImageIndex(int index) {
    m_ownImage = index >= 0;
    m_imageIndex = index >= 0 || !m_action ? index : m_action->ImageIndex();
    RefreshImage();
}

void TMenuItem::SetAction(TAction* action) {
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    TakeFromAction();
    // Every change of the action comes here, an enabled state too: the item's own caption and
    // picture must survive it.
    connect(action, &TAction::Changed, this, [this] { TakeFromAction(); });
    connect(action, &QObject::destroyed, this, [this] { m_action = nullptr; });
}

void TMenuItem::TakeFromAction() {
    if (!m_action)
        return;
    // As a designed item does: its own caption and picture win, empty ones come from the action.
    if (!m_ownCaption && m_caption != m_action->Caption())
        ShowCaption(m_action->Caption());
    if (!m_ownImage)
        m_imageIndex = m_action->ImageIndex();
    m_qtAction->setEnabled(m_action->Enabled());
    RefreshImage();
}

void TMenuItem::Add(TMenuItem* item) {
    item->m_parent = this;
    m_items.push_back(item);
    SubContainer()->addAction(item->m_qtAction);
    item->RefreshImage();
    RethinkHotkeys();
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
