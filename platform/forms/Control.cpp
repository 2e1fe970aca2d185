#include "platform/forms/Control.h"

#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
long long g_nextCreationOrder = 0;

Qt::CursorShape CursorShape(TCursor cursor) {
    switch (cursor) {
    case crArrow:
        return Qt::ArrowCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crDefault:
        break;
    }
    return Qt::ArrowCursor;
}

// Distance kept along one axis: start and length in the parent's client area now.
void Anchor(bool first, bool second, int start0, int length0, int parent0, int parentNow, int& start,
            int& length) {
    if (first && second) {
        start = start0;
        length = std::max(0, parentNow - (parent0 - (start0 + length0)) - start0);
    } else if (second) {
        start = parentNow - (parent0 - start0);
        length = length0;
    } else if (first) {
        start = start0;
        length = length0;
    } else {
        // Neither edge: the centre keeps its relative place.
        const int centre = start0 + length0 / 2;
        start = parent0 > 0
                    ? static_cast<int>(std::lround(static_cast<double>(centre) * parentNow / parent0)) -
                          length0 / 2
                    : start0;
        length = length0;
    }
}
} // namespace

// Follows what Qt does to the control's widget: resizes, shows and hides, context menu requests.
class TControl::Hook : public QObject {
public:
    explicit Hook(TControl* control) : m_control(control) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == m_control->m_self)
                m_control->AlignChildren();
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched == m_control->m_self)
                m_control->RealignParent();
            break;
        case QEvent::ContextMenu:
            if (TPopupMenu* menu = m_control->PopupMenu()) {
                menu->Popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

    QPointer<TPopupMenu> m_popupMenu;

private:
    TControl* m_control;
};

TControl::TControl(QWidget* self)
    : m_self(self), m_font(self), m_creationOrder(g_nextCreationOrder++),
      m_hook(std::make_unique<Hook>(this)) {
    m_self->installEventFilter(m_hook.get());
    if (auto* area = dynamic_cast<QAbstractScrollArea*>(m_self))
        area->viewport()->installEventFilter(m_hook.get());
    if (QWidget* parent = m_self->parentWidget(); parent && parent->isVisible())
        m_self->show();
}

TControl::~TControl() = default;

TControl* TControl::FromWidget(const QWidget* widget) {
    return dynamic_cast<TControl*>(const_cast<QWidget*>(widget));
}

QRect TControl::ClientRectOf(const QWidget* container) {
    if (!container)
        return {};
    if (auto* form = dynamic_cast<const TForm*>(container))
        return form->ClientRect();
    return container->rect();
}

int TControl::Left() const {
    return m_self->x() - ClientRectOf(m_self->parentWidget()).x();
}

int TControl::Top() const {
    return m_self->y() - ClientRectOf(m_self->parentWidget()).y();
}

int TControl::Width() const {
    return m_self->width();
}

int TControl::Height() const {
    return m_self->height();
}

void TControl::SetLeft(int left) {
    SetBounds(left, Top(), Width(), Height());
}

void TControl::SetTop(int top) {
    SetBounds(Left(), top, Width(), Height());
}

void TControl::SetWidth(int width) {
    SetBounds(Left(), Top(), width, Height());
}

void TControl::SetHeight(int height) {
    SetBounds(Left(), Top(), Width(), height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    PlaceAt(QRect(left, top, std::max(0, width), std::max(0, height)));
    RecordAnchorRules();
    RealignParent();
}

void TControl::PlaceAt(const QRect& bounds) {
    const QPoint origin = ClientRectOf(m_self->parentWidget()).topLeft();
    const QRect geometry = bounds.translated(origin);
    if (geometry == m_self->geometry())
        return;
    const bool resized = geometry.size() != m_self->size();
    m_self->setGeometry(geometry);
    // A hidden widget gets its resize event only when shown: lay out its children now.
    if (resized)
        AlignChildren();
}

void TControl::SetAlign(TAlign align) {
    if (align == m_align)
        return;
    m_align = align;
    RecordAnchorRules();
    RealignParent();
}

void TControl::SetAnchors(TAnchors anchors) {
    m_anchors = anchors;
    RecordAnchorRules();
}

void TControl::RecordAnchorRules() {
    QWidget* parent = m_self->parentWidget();
    if (!parent)
        return;
    const QRect client = ClientRectOf(parent);
    m_anchorParentSize = client.size();
    m_anchorBounds = m_self->geometry().translated(-client.topLeft());
    m_anchorRulesValid = true;
}

void TControl::RealignParent() {
    if (QWidget* parent = m_self->parentWidget())
        Realign(parent);
}

bool TControl::Visible() const {
    return !m_self->isHidden();
}

void TControl::SetVisible(bool visible) {
    if (visible == Visible())
        return;
    m_self->setVisible(visible);
    RealignParent();
}

bool TControl::Enabled() const {
    return m_self->isEnabled();
}

void TControl::SetEnabled(bool enabled) {
    m_self->setEnabled(enabled);
}

void TControl::SetHint(const std::string& hint) {
    m_hint = hint;
    ApplyToolTip();
}

void TControl::SetShowHint(bool show) {
    m_showHint = show;
    ApplyToolTip();
}

void TControl::ApplyToolTip() {
    m_self->setToolTip(m_showHint ? QString::fromLocal8Bit(m_hint) : QString());
}

void TControl::SetCursor(TCursor cursor) {
    m_cursor = cursor;
    if (cursor == crDefault)
        m_self->unsetCursor();
    else
        m_self->setCursor(CursorShape(cursor));
}

TPopupMenu* TControl::PopupMenu() const {
    return m_hook->m_popupMenu.data();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    m_hook->m_popupMenu = menu;
}

QRect TControl::AlignRect() const {
    return m_self->contentsRect();
}

void TControl::AlignChildren() {
    AlignControls(m_self, AlignRect());
}

void TControl::Realign(QWidget* container) {
    if (!container)
        return;
    if (TControl* control = FromWidget(container))
        control->AlignChildren();
    else if (auto* form = dynamic_cast<TForm*>(container))
        AlignControls(form, form->ClientRect());
    else
        AlignControls(container, container->contentsRect());
}

void TControl::AlignControls(QWidget* container, const QRect& alignRect) {
    std::vector<TControl*> controls;
    for (QObject* child : container->children()) {
        if (!child->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        if (widget->isWindow() || widget->isHidden())
            continue;
        if (TControl* control = FromWidget(widget))
            controls.push_back(control);
    }
    std::sort(controls.begin(), controls.end(),
              [](const TControl* a, const TControl* b) { return a->m_creationOrder < b->m_creationOrder; });

    const QRect client = ClientRectOf(container);
    QRect rest = alignRect;
    auto toClient = [&](const QRect& r) { return r.translated(-client.topLeft()); };

    // The extent along the aligned axis: the control's own, or from its anchors when it is
    // anchored to both edges of that axis.
    auto extent = [&](const TControl* c, bool vertical, int startInClient) {
        const bool both = vertical ? (c->m_anchors & akTop) && (c->m_anchors & akBottom)
                                   : (c->m_anchors & akLeft) && (c->m_anchors & akRight);
        if (!both || !c->m_anchorRulesValid)
            return vertical ? c->m_self->height() : c->m_self->width();
        if (vertical) {
            const int bottomGap =
                c->m_anchorParentSize.height() - (c->m_anchorBounds.y() + c->m_anchorBounds.height());
            return std::max(0, client.height() - bottomGap - startInClient);
        }
        const int rightGap =
            c->m_anchorParentSize.width() - (c->m_anchorBounds.x() + c->m_anchorBounds.width());
        return std::max(0, client.width() - rightGap - startInClient);
    };

    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls) {
            if (c->m_align != pass)
                continue;
            QRect r;
            switch (pass) {
            case alTop: {
                const int h = extent(c, true, rest.top() - client.top());
                r = QRect(rest.left(), rest.top(), rest.width(), h);
                rest.setTop(rest.top() + h);
                break;
            }
            case alBottom: {
                const int h = c->m_self->height();
                r = QRect(rest.left(), rest.bottom() + 1 - h, rest.width(), h);
                rest.setBottom(rest.bottom() - h);
                break;
            }
            case alLeft: {
                const int w = extent(c, false, rest.left() - client.left());
                r = QRect(rest.left(), rest.top(), w, rest.height());
                rest.setLeft(rest.left() + w);
                break;
            }
            case alRight: {
                const int w = c->m_self->width();
                r = QRect(rest.right() + 1 - w, rest.top(), w, rest.height());
                rest.setRight(rest.right() - w);
                break;
            }
            default:
                r = QRect(rest.topLeft(), QSize(std::max(0, rest.width()), std::max(0, rest.height())));
                break;
            }
            r.setWidth(std::max(0, r.width()));
            r.setHeight(std::max(0, r.height()));
            c->PlaceAt(toClient(r));
        }
    }

    for (TControl* c : controls) {
        if (c->m_align != alNone || !c->m_anchorRulesValid || c->m_anchors == (akLeft | akTop))
            continue;
        const QRect& b = c->m_anchorBounds;
        const QSize& p = c->m_anchorParentSize;
        int x, w, y, h;
        Anchor(c->m_anchors & akLeft, c->m_anchors & akRight, b.x(), b.width(), p.width(), client.width(), x,
               w);
        Anchor(c->m_anchors & akTop, c->m_anchors & akBottom, b.y(), b.height(), p.height(), client.height(),
               y, h);
        c->PlaceAt(QRect(x, y, w, h));
    }
}
