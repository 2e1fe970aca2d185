#pragma once

#include "platform/forms/FormTypes.h"

#include <QObject>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TAction;
class TMenu;

/// An entry of a main or popup menu; with sub-items it opens a sub-menu. A click runs OnClick
/// (the item is the sender) or, without one, its action.
///
/// Captions get keyboard accelerators automatically: among the items of one menu, each caption
/// without an "&" of its own is shown with its first letter or digit that no other item there
/// uses, so Alt+F opens "File" and F opens "Filter By Type" in an open menu. Caption() stays as
/// given.
class TMenuItem : public QObject {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* owner);
    ~TMenuItem() override;

    std::string Name;
    int Tag = 0;

    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    /// The caption as shown, with its accelerator mark.
    std::string ShownCaption() const;
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    TAction* Action() const { return m_action; }
    /// Runs the action when clicked and follows its enabled state; its caption and picture show
    /// unless the item has its own (a non-empty caption, an image index of 0 or more).
    void SetAction(TAction* action);

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items[static_cast<size_t>(index)]; }
    TMenuItem* Parent() const { return m_parent; }

    /// What a click does.
    void Click();

    /// The Qt action shown for this item.
    QAction* QtAction() const { return m_qtAction; }

    TNotifyEvent OnClick;

    // Used by TMenu.
    void MakeRoot(TMenu* menu, QWidget* container);
    void RefreshImage();

private:
    TMenu* OwnerMenu() const;
    QWidget* SubContainer();
    /// Gives the sub-items their accelerators again.
    void RethinkHotkeys();
    /// Shows `caption` without making it the item's own.
    void ShowCaption(const std::string& caption);
    /// The action's caption and picture where the item has none of its own.
    void TakeFromAction();

    std::string m_caption;
    QAction* m_qtAction;
    QMenu* m_subMenu = nullptr;
    QWidget* m_container = nullptr; // where sub-items go: set for a root item
    TMenu* m_menu = nullptr;        // set for a root item
    TMenuItem* m_parent = nullptr;
    std::vector<TMenuItem*> m_items;
    TAction* m_action = nullptr;
    int m_imageIndex = -1;
    bool m_ownCaption = false;
    bool m_ownImage = false;
};
