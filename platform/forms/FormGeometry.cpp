// The form's outer frame and client area, and fitting what was asked to the frame once known.

#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/forms/MainMenu.h"

#include <QMenuBar>
#include <QMoveEvent>
#include <QWindow>
#include <algorithm>

QSize TForm::FrameExtra() const {
    return frameGeometry().size() - geometry().size();
}

// Until the first show a set value is what reads back: Qt may already know a frame for a window
// that was never shown and would count it against a position that does not include it yet.
int TForm::Left() const {
    return !m_shown && m_wanted.left ? *m_wanted.left : frameGeometry().x();
}

int TForm::Top() const {
    return !m_shown && m_wanted.top ? *m_wanted.top : frameGeometry().y();
}

int TForm::Width() const {
    return !m_shown && m_wanted.width ? *m_wanted.width : frameGeometry().width();
}

int TForm::Height() const {
    return !m_shown && m_wanted.height ? *m_wanted.height : frameGeometry().height();
}

void TForm::SetLeft(int left) {
    MoveFrameTo(left, Top());
}

void TForm::SetTop(int top) {
    MoveFrameTo(Left(), top);
}

void TForm::MoveFrameTo(int left, int top) {
    if (!m_frameKnown) {
        // A position is kept whole: the part not given is the one the form has now.
        m_wanted.left = left;
        m_wanted.top = top;
    }
    move(left, top);
}

void TForm::SetWidth(int width) {
    if (!m_frameKnown)
        m_wanted.width = width;
    ResizeWindow(width - FrameExtra().width(), height());
}

void TForm::SetHeight(int height) {
    if (!m_frameKnown)
        m_wanted.height = height;
    ResizeWindow(width(), height - FrameExtra().height());
}

void TForm::SetBounds(int left, int top, int width, int height) {
    if (!m_frameKnown)
        m_wanted = {left, top, width, height};
    move(left, top);
    const QSize extra = FrameExtra();
    ResizeWindow(width - extra.width(), height - extra.height());
}

int TForm::ClientWidth() const {
    return ClientRect().width();
}

int TForm::ClientHeight() const {
    return ClientRect().height();
}

QRect TForm::ClientRect() const {
    const int menuHeight = m_menu ? m_menu->MenuBar()->height() : 0;
    return QRect(0, menuHeight, width(), std::max(0, height() - menuHeight));
}

void TForm::SetClientSize(int width, int height) {
    // The client size decides from now on; the outer size follows from the frame.
    m_wanted.width.reset();
    m_wanted.height.reset();
    ResizeWindow(width, height + (m_menu ? m_menu->MenuBar()->height() : 0));
}

void TForm::ResizeWindow(int width, int height) {
    const QSize size(std::max(0, width), std::max(0, height));
    const bool fixed = m_borderStyle == TFormBorderStyle::bsSingle ||
                       m_borderStyle == TFormBorderStyle::bsDialog ||
                       m_borderStyle == TFormBorderStyle::bsToolWindow;
    if (fixed)
        setFixedSize(size);
    else
        resize(size);
    // A hidden window hears of its new size only when shown; the layout and handler run now.
    LayOutMenuAndClient();
    TControl::Realign(this);
    DispatchResize();
}

// The frame of a window is known only once a window manager has decorated it: on the first show,
// or later when it reports the frame. Until then outer bounds are applied with the frame counted as
// far as it is known (usually not at all); once it is, the wanted outer bounds are fitted to it.
// Only a normal window is fitted: a maximized or minimized one is fitted when it comes back.
void TForm::FitWantedFrame() {
    constexpr Qt::WindowStates notNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (m_frameKnown || m_fitting || !isVisible() || (windowState() & notNormal))
        return;
    // Asked of the platform window: the widget's own copy is brought up to date only by the next
    // geometry event.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame == m_fittedToFrame)
        return;
    m_fittedToFrame = frame;
    const QRect inner = geometry();
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    m_fitting = true;
    if (m_wanted.width || m_wanted.height) {
        // A part never set keeps its client size.
        ResizeWindow(m_wanted.width ? *m_wanted.width - extra.width() : inner.width(),
                     m_wanted.height ? *m_wanted.height - extra.height() : inner.height());
    }
    if (m_centreOnOwner) {
        // Centred again now that the outer size is known, so the frame, not the client, is centred.
        const QPoint at = CentredOnOwner(geometry().size() + extra);
        m_wanted.left = at.x();
        m_wanted.top = at.y();
    }
    if (m_wanted.left && m_wanted.top) {
        const QPoint clientAt(*m_wanted.left + frame.left(), *m_wanted.top + frame.top());
        if (geometry().topLeft() != clientAt)
            setGeometry(QRect(clientAt, size()));
    }
    m_fitting = false;
    // A window without decorations has no frame to wait for.
    if (!frame.isNull() || m_borderStyle == TFormBorderStyle::bsNone) {
        m_frameKnown = true;
        m_wanted = {};
        // The window manager has placed the window by now: where it chose may reach off the screen.
        QMetaObject::invokeMethod(
            this, [this] { KeepOnHomeScreen(); }, Qt::QueuedConnection);
    }
}

void TForm::SetMenu(TMainMenu* menu) {
    const QRect oldClient = ClientRect();
    m_menu = menu;
    if (!menu)
        return;
    const int shift = ClientRect().y() - oldClient.y();
    // The client area moves down under the bar; the controls move with it.
    for (QObject* child : children()) {
        if (child->isWidgetType() && child != menu->MenuBar() &&
            TControl::FromWidget(static_cast<QWidget*>(child)))
            static_cast<QWidget*>(child)->move(static_cast<QWidget*>(child)->pos() + QPoint(0, shift));
    }
    SetClientSize(oldClient.width(), oldClient.height());
}

void TForm::LayOutMenuAndClient() {
    if (m_menu)
        m_menu->MenuBar()->setGeometry(0, 0, width(), m_menu->MenuBar()->height());
}

bool TForm::event(QEvent* event) {
    // A window manager that frames the window without moving or resizing it sends no geometry
    // event; the first paint after mapping, or the activation, comes once the frame is known.
    const QEvent::Type type = event->type();
    const bool frameMayBeTold = type == QEvent::Paint || type == QEvent::WindowActivate;
    if (frameMayBeTold && m_shown && !m_frameKnown && !m_fitQueued) {
        m_fitQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fitQueued = false;
                FitWantedFrame();
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void TForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitWantedFrame();
}
