#include "ui/PageTabBar.h"

#include <algorithm>
#include <climits>
#include <vector>

TPageTabBar::TPageTabBar(QWidget* parent) : QTabBar(parent) {
    // Each tab as wide as its caption, and a caption that does not fit shortened, never hidden.
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
}

void TPageTabBar::SetRoom(int width) {
    if (width == m_room)
        return;
    m_room = width;
    // The tabs' sizes are measured again.
    setElideMode(elideMode());
    updateGeometry();
}

int TPageTabBar::Cap() const {
    std::vector<int> widths;
    int total = 0;
    for (int i = 0; i < count(); ++i) {
        widths.push_back(QTabBar::tabSizeHint(i).width());
        total += widths.back();
    }
    if (m_room <= 0 || total <= m_room)
        return INT_MAX;
    // Lower a common cap on the widest tabs until the sum fits.
    std::sort(widths.begin(), widths.end());
    int fixed = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int rest = static_cast<int>(widths.size() - i);
        const int cap = (m_room - fixed) / rest;
        if (cap <= widths[i])
            return std::max(cap, 1);
        fixed += widths[i];
    }
    return INT_MAX;
}

QSize TPageTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    size.setWidth(std::min(size.width(), Cap()));
    return size;
}

QSize TPageTabBar::minimumTabSizeHint(int index) const {
    return tabSizeHint(index);
}
