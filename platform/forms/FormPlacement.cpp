// Where the form stands on the screens: by its owner, centred, kept on its home screen.

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"

#include <QGuiApplication>
#include <QScreen>
#include <vector>

QWidget* TForm::OwnerWindow() const {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner && Application && Application->MainForm() != this)
        owner = Application->MainForm();
    return owner && owner != this && owner->isVisible() ? owner : nullptr;
}

QScreen* TForm::HomeScreen() const {
    if (const QWidget* owner = OwnerWindow(); owner && owner->screen())
        return owner->screen();
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

QPoint TForm::CentredOnOwner(const QSize& outer) const {
    const QWidget* owner = OwnerWindow();
    QScreen* home = HomeScreen();
    if (!owner || !home)
        return QPoint(Left(), Top());
    const QRect area = owner->frameGeometry();
    const QRect centred(area.x() + (area.width() - outer.width()) / 2,
                        area.y() + (area.height() - outer.height()) / 2, outer.width(), outer.height());
    // An owner near a screen's edge must not push the dialog off it.
    return FitFrameOntoScreens(centred, {{home->geometry(), home->availableGeometry()}}, outer).topLeft();
}

void TForm::KeepOnHomeScreen() {
    constexpr Qt::WindowStates notNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    QScreen* home = HomeScreen();
    if (!home || (windowState() & notNormal) || !isVisible())
        return;
    const QRect frame(Left(), Top(), Width(), Height());
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    ApplyFittedFrame(
        frame, FitFrameOntoScreens(frame, {{home->geometry(), home->availableGeometry()}}, frame.size()));
}

void TForm::FitOntoScreen(const QSize& designSize) {
    std::vector<TScreenArea> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back({screen->geometry(), screen->availableGeometry()});
    const QRect frame(Left(), Top(), Width(), Height());
    ApplyFittedFrame(frame, FitFrameOntoScreens(frame, screens, designSize));
}

void TForm::ApplyFittedFrame(const QRect& frame, const QRect& fitted) {
    // Only what changes is set. Until the window manager has placed a window that was given no
    // place, its place is not ours.
    if (fitted.width() != frame.width())
        SetWidth(fitted.width());
    if (fitted.height() != frame.height())
        SetHeight(fitted.height());
    const bool placed = m_frameKnown || m_wanted.left || testAttribute(Qt::WA_Moved);
    if (placed && fitted.topLeft() != frame.topLeft())
        MoveFrameTo(fitted.left(), fitted.top());
}

void TForm::PlaceOnShow() {
    QRect area;
    switch (m_position) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        break;
    case TPosition::poMainFormCenter:
        if (Application && Application->MainForm() && Application->MainForm() != this)
            area = Application->MainForm()->frameGeometry();
        break;
    default: {
        // A dialog given no place opens over the window it belongs to: left to the window manager
        // it opens where the screen is emptiest, often flush in a corner.
        m_centreOnOwner = IsModal() && !testAttribute(Qt::WA_Moved) && OwnerWindow();
        if (!m_centreOnOwner)
            return;
        const QPoint at = CentredOnOwner(frameGeometry().size());
        if (!m_frameKnown) {
            m_wanted.left = at.x();
            m_wanted.top = at.y();
        }
        move(at);
        return;
    }
    }
    if (!area.isValid())
        return;
    const QSize outer = frameGeometry().size();
    const QPoint topLeft(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    if (!m_frameKnown) {
        m_wanted.left = topLeft.x();
        m_wanted.top = topLeft.y();
    }
    move(topLeft);
}
