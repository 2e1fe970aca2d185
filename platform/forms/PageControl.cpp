#include "platform/forms/PageControl.h"

#include "platform/forms/Application.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/TabSheet.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <algorithm>

TPageControl::TPageControl(QWidget* parent) : QWidget(parent), TControl(this), m_tabBar(new QTabBar(this)) {
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    // Clicks, not current-index changes: with no page selected a click on the highlighted tab
    // must still select it.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index == m_activeIndex)
            return;
        SetActivePageIndex(index);
        if (OnChange)
            TApplication::GuardCall([this] { OnChange(this); });
    });
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != m_activeIndex && m_activeIndex >= 0) {
            SetActivePageIndex(index);
            if (OnChange)
                TApplication::GuardCall([this] { OnChange(this); });
        }
    });
}

TPageControl::~TPageControl() {
    // The pages die with the widget after this object; they must not call back into it.
    for (TTabSheet* page : m_pages)
        disconnect(page, nullptr, this, nullptr);
}

void TPageControl::AddPage(TTabSheet* page) {
    m_pages.push_back(page);
    connect(page, &QObject::destroyed, this, [this, page] { RemovePage(page); });
    {
        const QSignalBlocker block(m_tabBar);
        m_tabBar->addTab(QString());
    }
    PageChanged(page);
    page->hide();
    if (m_activeIndex < 0 && PageCount() == 1)
        SetActivePageIndex(0);
    AlignChildren();
}

void TPageControl::RemovePage(TTabSheet* page) {
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    if (found == m_pages.end())
        return;
    const int index = static_cast<int>(found - m_pages.begin());
    TTabSheet* active = ActivePage();
    m_pages.erase(found);
    {
        const QSignalBlocker block(m_tabBar);
        m_tabBar->removeTab(index);
    }
    m_activeIndex = -1;
    SetActivePage(active == page ? nullptr : active);
}

void TPageControl::PageChanged(TTabSheet* page) {
    const int index = page->PageIndex();
    if (index < 0)
        return;
    m_tabBar->setTabText(index, QString::fromLocal8Bit(page->Caption()));
    m_tabBar->setTabIcon(index, m_images ? m_images->Icon(page->ImageIndex()) : QIcon());
    AlignChildren();
}

void TPageControl::SetImages(TImageList* images) {
    m_images = images;
    for (TTabSheet* page : m_pages)
        PageChanged(page);
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount())
        index = -1;
    m_activeIndex = index;
    ShowActivePage();
}

TTabSheet* TPageControl::ActivePage() const {
    return m_activeIndex >= 0 ? m_pages[static_cast<size_t>(m_activeIndex)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    SetActivePageIndex(found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin()));
}

void TPageControl::ShowActivePage() {
    {
        const QSignalBlocker block(m_tabBar);
        if (m_activeIndex >= 0)
            m_tabBar->setCurrentIndex(m_activeIndex);
    }
    for (int i = 0; i < PageCount(); ++i)
        m_pages[static_cast<size_t>(i)]->setVisible(i == m_activeIndex);
    update();
}

QRect TPageControl::PageRect() const {
    const int tabHeight = m_tabBar->sizeHint().height();
    return QRect(4, tabHeight + 4, std::max(0, width() - 8), std::max(0, height() - tabHeight - 8));
}

void TPageControl::AlignChildren() {
    m_tabBar->setGeometry(0, 0, std::min(width(), m_tabBar->sizeHint().width()),
                          m_tabBar->sizeHint().height());
    const QRect pageRect = PageRect();
    for (TTabSheet* page : m_pages)
        page->PlaceAt(pageRect);
}

void TPageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = m_tabBar->size();
    option.rect = QRect(0, m_tabBar->height() - 1, width(), height() - m_tabBar->height() + 1);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}
