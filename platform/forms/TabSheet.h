#pragma once

#include "platform/forms/Control.h"

#include <QWidget>
#include <string>

class TPageControl;

/// One page of a TPageControl; it joins the page control given at construction.
class TTabSheet : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TTabSheet(TPageControl* pageControl);

    TPageControl* PageControl() const { return m_pageControl; }
    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    /// Position among the pages.
    int PageIndex() const;

private:
    TPageControl* m_pageControl;
    std::string m_caption;
    int m_imageIndex = -1;
};
