#include "platform/forms/Form.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Button.h"
#include "platform/forms/Control.h"
#include "platform/forms/Label.h"
#include "platform/forms/MainMenu.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

TForm::TForm(const std::string& designName) : QWidget(nullptr, Qt::Window), m_font(this) {
    TApplication::RegisterDesignFonts();
    SetDesignName(designName);
    setObjectName(QString::fromLocal8Bit(Name()));
}

TForm::~TForm() {
    if (m_modalLoop)
        m_modalLoop->exit();
}

// --- geometry -------------------------------------------------------------------------------------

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
    const QRect fitted =
        FitFrameOntoScreens(frame, {{home->geometry(), home->availableGeometry()}}, frame.size());
    if (fitted.width() != frame.width())
        SetWidth(fitted.width());
    if (fitted.height() != frame.height())
        SetHeight(fitted.height());
    // Until the window manager has placed a window that was given no place, its place is not ours.
    const bool placed = m_frameKnown || m_wanted.left || testAttribute(Qt::WA_Moved);
    if (placed && fitted.topLeft() != frame.topLeft())
        MoveFrameTo(fitted.left(), fitted.top());
}

QRect FitFrameOntoScreens(const QRect& frame, const std::vector<TScreenArea>& screens,
                          const QSize& designSize) {
    if (screens.empty())
        return frame;
    const TScreenArea* best = &screens.front();
    long long bestOverlap = 0;
    for (const TScreenArea& screen : screens) {
        const QRect common = frame.intersected(screen.Geometry);
        const long long overlap = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &screen;
        }
    }
    const QRect work = best->WorkArea.isValid() ? best->WorkArea : best->Geometry;
    const auto extent = [](int stored, int designed, int minimum, int available) {
        int value = stored >= minimum ? stored : designed >= minimum ? designed : minimum;
        return std::max(1, std::min(value, available));
    };
    const int width = extent(frame.width(), designSize.width(), kMinFrameSize.width(), work.width());
    const int height = extent(frame.height(), designSize.height(), kMinFrameSize.height(), work.height());
    const int left = std::clamp(frame.left(), work.left(), work.left() + work.width() - width);
    const int top = std::clamp(frame.top(), work.top(), work.top() + work.height() - height);
    return QRect(left, top, width, height);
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
    const QRect fitted = FitFrameOntoScreens(frame, screens, designSize);
    // Only what changes is set: a position never set stays the window manager's to choose.
    if (fitted.width() != frame.width())
        SetWidth(fitted.width());
    if (fitted.height() != frame.height())
        SetHeight(fitted.height());
    const bool placed = m_frameKnown || m_wanted.left || testAttribute(Qt::WA_Moved);
    if (placed && fitted.topLeft() != frame.topLeft())
        MoveFrameTo(fitted.left(), fitted.top());
}

TWindowState TForm::WindowState() const {
    const Qt::WindowStates states = windowState();
    if (states & Qt::WindowMinimized)
        return TWindowState::wsMinimized;
    if (states & Qt::WindowMaximized)
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
    Qt::WindowStates states = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == TWindowState::wsMinimized)
        states |= Qt::WindowMinimized;
    else if (state == TWindowState::wsMaximized)
        states |= Qt::WindowMaximized;
    setWindowState(states);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    ApplyBorderStyle();
}

void TForm::ApplyBorderStyle() {
    const bool wasVisible = isVisible();
    Qt::WindowFlags flags;
    bool fixed = false;
    switch (m_borderStyle) {
    case TFormBorderStyle::bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case TFormBorderStyle::bsSingle:
        flags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint;
        fixed = true;
        break;
    case TFormBorderStyle::bsSizeable:
        flags = Qt::Window;
        break;
    case TFormBorderStyle::bsDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                Qt::MSWindowsFixedSizeDialogHint;
        fixed = true;
        break;
    case TFormBorderStyle::bsToolWindow:
        flags = Qt::Tool | Qt::MSWindowsFixedSizeDialogHint;
        fixed = true;
        break;
    case TFormBorderStyle::bsSizeToolWin:
        flags = Qt::Tool;
        break;
    }
    setWindowFlags(flags);
    if (fixed) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        show();
}

void TForm::SetPosition(TPosition position) {
    m_position = position;
}

std::string TForm::Caption() const {
    return m_caption.Value(windowTitle());
}

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(m_caption.Show(caption));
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

// --- showing and closing --------------------------------------------------------------------------

void TForm::Show() {
    show();
    activateWindow();
}

void TForm::Hide() {
    hide();
}

void TForm::Close() {
    if (IsModal())
        SetModalResult(mrCancel);
    else
        close();
}

int TForm::ShowModal() {
    if (IsModal() || isVisible())
        throw Exception("Cannot make a visible window modal");
    m_modalResult = mrNone;
    if (Application && Application->Terminated())
        return mrCancel;

    QEventLoop loop;
    m_modalLoop = &loop;
    if (Application)
        Application->ModalLoopStarted(&loop);
    struct Restore {
        TForm* form;
        ~Restore() {
            if (Application)
                Application->ModalLoopEnded(form->m_modalLoop);
            form->m_modalLoop = nullptr;
            form->hide();
            form->setWindowModality(Qt::NonModal);
        }
    } restore{this};

    setWindowModality(Qt::ApplicationModal);
    // The window manager then keeps the dialog above the window it belongs to, and places it by it.
    if (QWidget* owner = OwnerWindow()) {
        if (!windowHandle())
            create();
        if (owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    Show();
    if (m_modalResult == mrNone)
        loop.exec();
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel; // the loop was ended from outside (Terminate)
    return m_modalResult;
}

void TForm::SetModalResult(int result) {
    m_modalResult = result;
    if (m_modalLoop && result != mrNone) {
        // Checked when control returns to the loop, so a handler running now may still undo it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_modalLoop && m_modalResult != mrNone)
                    m_modalLoop->exit();
            },
            Qt::QueuedConnection);
    }
}

TButton* TForm::DefaultButton() const {
    for (TButton* button : findChildren<TButton*>()) {
        if (button->Default() && button->isVisibleTo(this) && button->isEnabled())
            return button;
    }
    return nullptr;
}

TButton* TForm::CancelButton() const {
    for (TButton* button : findChildren<TButton*>()) {
        if (button->Cancel() && button->isVisibleTo(this) && button->isEnabled())
            return button;
    }
    return nullptr;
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

namespace {
// Under a real display server the first paint comes with the expose, after whatever the event loop
// had queued before; the watcher paints at the expose and only then lets the work start.
class TExposeWatcher : public QObject {
public:
    TExposeWatcher(QWidget* form, std::function<void()> then, int fallbackMs)
        : QObject(form), m_form(form), m_then(std::move(then)) {
        QTimer::singleShot(fallbackMs, this, [this] { Finish(false); });
    }

    void Watch(QWindow* window) {
        window->installEventFilter(this);
        if (window->isExposed())
            QTimer::singleShot(0, this, [this] { Finish(true); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { Finish(true); });
        return false;
    }

private:
    void Finish(bool exposed) {
        if (m_done)
            return;
        m_done = true;
        if (exposed && m_form->isVisible())
            m_form->repaint();
        // Queued once more, so that the paint reaches the screen before the work begins.
        QTimer::singleShot(0, m_form, [then = std::move(m_then)] { TApplication::GuardCall(then); });
        deleteLater();
    }

    QWidget* m_form;
    std::function<void()> m_then;
    bool m_done = false;
};
} // namespace

void TForm::AfterFirstPaint(std::function<void()> then, int fallbackMs) {
    auto* watcher = new TExposeWatcher(this, std::move(then), fallbackMs);
    if (!windowHandle())
        create();
    watcher->Watch(windowHandle());
}

// --- handlers -------------------------------------------------------------------------------------

void TForm::FormCreate(TObject*) {}
void TForm::FormShow(TObject*) {}
void TForm::FormDestroy(TObject*) {}
void TForm::FormResize(TObject*) {}

namespace {
// The design's fonts as they measure at 96 dots per inch: a line's height and the width of
// kTextSample.
struct TDesignFont {
    const char* Family;
    int Points;
    double LineHeight;
    double SampleWidth;
};
constexpr TDesignFont kDesignFonts[] = {{"Tahoma", 8, 11, 317.8}, {"MS Sans Serif", 8, 13, 312}};
const char* const kTextSample = "Colour (Type) Purchased Vineyard Region Supplier Vintage Rating";
// Smaller differences are the rounding of one font's hinting, not a font that would clip.
constexpr double kGrowthNoticed = 1.03;

// The controls under `container` that its layout places, parents before their children.
void CollectControls(QWidget* container, std::vector<std::pair<TControl*, QRect>>& controls) {
    for (QObject* child : container->children()) {
        if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        TControl* control = TControl::FromWidget(widget);
        // A page of a page control is placed by the page control itself.
        if (control && (dynamic_cast<TForm*>(container) || TControl::FromWidget(container)))
            controls.push_back(
                {control, QRect(control->Left(), control->Top(), control->Width(), control->Height())});
        CollectControls(widget, controls);
    }
}
} // namespace

double TForm::TextGrowth() const {
    const QFont f = font();
    for (const TDesignFont& design : kDesignFonts) {
        if (f.family().compare(QLatin1String(design.Family), Qt::CaseInsensitive) != 0 ||
            f.pointSize() != design.Points)
            continue;
        // Measured at the size the design had: a scaled display scales the pixels, not the text.
        const QFontMetricsF metrics(f);
        const double growth =
            std::max(metrics.height() / design.LineHeight,
                     metrics.horizontalAdvance(QLatin1String(kTextSample)) / design.SampleWidth);
        return growth >= kGrowthNoticed ? growth : 1.0;
    }
    return 1.0;
}

void TForm::ScaleBy(double factor) {
    if (factor <= 0 || factor == 1.0)
        return;
    std::vector<std::pair<TControl*, QRect>> controls;
    CollectControls(this, controls);
    const auto scaled = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
    SetClientSize(scaled(ClientWidth()), scaled(ClientHeight()));
    for (const auto& [control, bounds] : controls) {
        control->SetBounds(scaled(bounds.x()), scaled(bounds.y()), scaled(bounds.width()),
                           scaled(bounds.height()));
        // A label that sizes itself keeps the size of its caption, not a grown one.
        if (auto* label = dynamic_cast<TLabel*>(control))
            label->AdjustBounds();
    }
}

void TForm::DoCreate() {
    // Where another font stands in for the design's, the layout grows with it before the stored
    // geometry is applied, so that no caption is cut.
    ScaleBy(TextGrowth());
    m_created = true;
    m_lastResizeSize = size();
    m_lastResizeFrameSize = QSize(Width(), Height());
    TApplication::GuardCall([this] { FormCreate(this); });
}

void TForm::DoDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    TApplication::GuardCall([this] { FormDestroy(this); });
}

void TForm::DispatchResize() {
    if (!m_created || m_destroyed || size() == m_lastResizeSize)
        return;
    m_lastResizeSize = size();
    const QSize frameSize(Width(), Height());
    // Fitting to a newly known frame changes only the client size; the form's size stays as it was.
    if (m_fitting && frameSize == m_lastResizeFrameSize)
        return;
    m_lastResizeFrameSize = frameSize;
    TApplication::GuardCall([this] { FormResize(this); });
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_shown = true;
    FitWantedFrame();
    PlaceOnShow();
    KeepOnHomeScreen();
    LayOutMenuAndClient();
    TControl::Realign(this);
    TApplication::GuardCall([this] { FormShow(this); });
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

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitWantedFrame();
    LayOutMenuAndClient();
    TControl::Realign(this);
    DispatchResize();
}

void TForm::closeEvent(QCloseEvent* event) {
    if (IsModal()) {
        // The modal run hides the form once the loop has ended.
        event->ignore();
        if (m_modalResult == mrNone)
            SetModalResult(mrCancel);
        return;
    }
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    TButton* button = enter ? DefaultButton() : escape ? CancelButton() : nullptr;
    if (button) {
        event->accept();
        TApplication::GuardCall([button] { button->Click(); });
        return;
    }
    QWidget::keyPressEvent(event);
}
