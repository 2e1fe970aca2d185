#include "platform/forms/TabSheet.h"

#include "platform/forms/PageControl.h"

TTabSheet::TTabSheet(TPageControl* pageControl)
    : QWidget(pageControl), TControl(this), m_pageControl(pageControl) {
    pageControl->AddPage(this);
}

void TTabSheet::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_pageControl->PageChanged(this);
}

void TTabSheet::SetImageIndex(int index) {
    m_imageIndex = index;
    m_pageControl->PageChanged(this);
}

int TTabSheet::PageIndex() const {
    for (int i = 0; i < m_pageControl->PageCount(); ++i) {
        if (m_pageControl->Pages(i) == this)
            return i;
    }
    return -1;
}
