#pragma once

#include <QObject>
#include <string>

class QWidget;
class TImageList;
class TMenuItem;

/// What main and popup menus share: the item tree and the pictures its items use.
class TMenu : public QObject {
    Q_OBJECT
public:
    ~TMenu() override;

    std::string Name;
    /// The invisible root; its sub-items are the menu's top-level items.
    TMenuItem& Items() { return *m_items; }
    /// Adds a top-level item.
    void Add(TMenuItem* item);
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images);

protected:
    explicit TMenu(QObject* owner);
    /// `container` shows the top-level items (a menu bar or a pop-up menu).
    void AttachTo(QWidget* container);

private:
    TMenuItem* m_items;
    TImageList* m_images = nullptr;
};
