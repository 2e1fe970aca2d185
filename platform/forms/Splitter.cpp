#include "platform/forms/Splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TSplitter::TSplitter(QWidget* parent) : QWidget(parent), TControl(this) {
    SetCursor(crVSplit);
}

bool TSplitter::Vertical() const {
    return Align() == alTop || Align() == alBottom;
}

TControl* TSplitter::ResizedControl() const {
    QWidget* parent = parentWidget();
    if (!parent || Align() == alNone || Align() == alClient)
        return nullptr;
    const QRect me = geometry();
    for (QObject* child : parent->children()) {
        if (!child->isWidgetType() || child == this)
            continue;
        auto* widget = static_cast<QWidget*>(child);
        TControl* control = FromWidget(widget);
        if (!control || widget->isHidden() || control->Align() != Align())
            continue;
        const QRect r = widget->geometry();
        const bool touches = (Align() == alBottom && r.top() == me.bottom() + 1) ||
                             (Align() == alTop && r.bottom() + 1 == me.top()) ||
                             (Align() == alLeft && r.right() + 1 == me.left()) ||
                             (Align() == alRight && r.left() == me.right() + 1);
        if (touches)
            return control;
    }
    return nullptr;
}

void TSplitter::MoveBy(int delta) {
    TControl* control = ResizedControl();
    if (!control || delta == 0)
        return;
    // Room the alClient sibling can give up.
    int clientExtent = -1;
    for (QObject* child : parentWidget()->children()) {
        if (!child->isWidgetType())
            continue;
        TControl* c = FromWidget(static_cast<QWidget*>(child));
        if (c && c->Align() == alClient && c->Visible())
            clientExtent = Vertical() ? c->Height() : c->Width();
    }
    const bool grows = Align() == alTop || Align() == alLeft; // moving down/right enlarges it
    const int current = Vertical() ? control->Height() : control->Width();
    int wanted = grows ? current + delta : current - delta;
    if (clientExtent >= 0)
        wanted = std::min(wanted, current + clientExtent - m_minSize);
    wanted = std::max(wanted, m_minSize);
    if (wanted == current)
        return;
    if (Vertical())
        control->SetHeight(wanted);
    else
        control->SetWidth(wanted);
}

void TSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const QPointF global = event->globalPosition();
    m_dragStart = static_cast<int>(Vertical() ? global.y() : global.x());
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const QPointF global = event->globalPosition();
    const int now = static_cast<int>(Vertical() ? global.y() : global.x());
    const int before = Vertical() ? y() : x();
    MoveBy(now - m_dragStart);
    // Follow only as far as the splitter really moved, so the clamps do not drift.
    m_dragStart += (Vertical() ? y() : x()) - before;
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}
