#pragma once

#include "platform/forms/Control.h"

#include <QWidget>
#include <vector>

class QTabBar;
class TImageList;
class TTabSheet;

/// Tabbed pages. ActivePageIndex -1 means no page is shown.
class TPageControl : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    TTabSheet* Pages(int index) const { return m_pages[static_cast<size_t>(index)]; }
    int ActivePageIndex() const { return m_activeIndex; }
    /// -1 or an index outside the pages selects no page.
    void SetActivePageIndex(int index);
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images);

    /// The area a page fills, in this control's coordinates.
    QRect PageRect() const;
    void AlignChildren() override;
    QTabBar* TabBar() const { return m_tabBar; }

    TNotifyEvent OnChange;

    // Used by TTabSheet.
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void PageChanged(TTabSheet* page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowActivePage();

    QTabBar* m_tabBar;
    std::vector<TTabSheet*> m_pages;
    int m_activeIndex = -1;
    TImageList* m_images = nullptr;
};
