#include "platform/forms/Panel.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent) : QFrame(parent), TControl(this) {
    SetBevelOuter(bvRaised);
}

void TPanel::SetCaption(const std::string& caption) {
    m_caption = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    m_bevelOuter = bevel;
    switch (bevel) {
    case bvNone:
    case bvSpace:
        setFrameStyle(QFrame::NoFrame);
        break;
    case bvLowered:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case bvRaised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
    setLineWidth(1);
    AlignChildren();
}

QRect TPanel::AlignRect() const {
    const int bevel = m_bevelOuter == bvNone ? 0 : 1;
    return rect().adjusted(bevel, bevel, -bevel, -bevel);
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_caption.empty())
        return;
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromLocal8Bit(m_caption));
}
