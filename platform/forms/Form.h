#pragma once

#include "platform/core/Component.h"
#include "platform/forms/Font.h"
#include "platform/forms/FormTypes.h"
#include "platform/forms/ScreenFit.h"
#include "platform/forms/TextCodec.h"

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QEventLoop;
class QScreen;
class TButton;
class TMainMenu;

/// A top-level window with the VCL form's members. A subclass builds its controls in its
/// constructor and then calls DoCreate(); its destructor starts with DoDestroy(). Show and resize
/// handlers are dispatched by the base; every handler runs guarded (a failure goes to the
/// application's error report and the program goes on).
///
/// Geometry is the outer frame, decorations included, before and after the first show: what is set
/// while the frame is still unknown is fitted again once the window manager has told it. Left/Top/
/// Width/Height of controls count from the client area, below the main menu.
class TForm : public QWidget, public TComponent {
    Q_OBJECT
public:
    /// `designName` becomes the run-time Name, made unique among live forms and data modules.
    explicit TForm(const std::string& designName);
    ~TForm() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    /// The client area in the widget's coordinates (below the main menu).
    QRect ClientRect() const;

    /// Works before the first show too: the state is kept and applied when the form is shown.
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TFont& Font() { return m_font; }

    /// Called by TMainMenu: puts its bar above the client area, keeping the client size.
    void SetMenu(TMainMenu* menu);

    void Show();
    void Hide();
    bool Visible() const { return isVisible(); }
    /// Closes the form: a modal form ends with mrCancel, the main form ends the application.
    void Close();

    /// Brings the outer frame onto the screen it overlaps most (the primary one when it overlaps
    /// none), as FitFrameOntoScreens says; `designSize` stands in for a width or height too small
    /// to use. Geometry from a settings file may come from another screen layout, or be damaged.
    void FitOntoScreen(const QSize& designSize);

    /// How much larger than designed the form's text runs: 1 where the design's font is there at
    /// its design size (Tahoma or MS Sans Serif at 8 points), more where a wider or taller font
    /// stands in for it. Fonts are in points and grow with the display's scale together with every
    /// pixel, so only another font changes it.
    double TextGrowth() const;
    /// Grows the form's client size and every control's bounds by `factor` (positions, sizes and
    /// so anchor distances), as a form designed for another font size is scaled.
    void ScaleBy(double factor);

    /// Keeps the outer frame wholly on the work area of the screen that holds the window this one
    /// belongs to (its parent, else the main form; the main form's own screen for itself), shrunk
    /// to fit where it must. A window whose place is still the window manager's to choose is only
    /// shrunk; it is moved once it has been placed. Runs on every show.
    void KeepOnHomeScreen();

    /// Runs `then` once, after the window has been exposed and painted whole: what a user sees
    /// first, before `then` keeps the event loop busy. A window that is not exposed within
    /// `fallbackMs` (started minimized, a platform that tells nothing) runs it then all the same.
    void AfterFirstPaint(std::function<void()> then, int fallbackMs = 1000);

    /// Shows the form modally and returns its modal result. A button whose ModalResult is set
    /// ends it with that result; Esc (cancel button), the close box and Close() give mrCancel.
    int ShowModal();
    TModalResult ModalResult() const { return static_cast<TModalResult>(m_modalResult); }
    /// While the form is modal, a result other than mrNone ends the modal run once control
    /// returns to the event loop (a handler may still reset it to mrNone).
    void SetModalResult(int result);
    bool IsModal() const { return m_modalLoop != nullptr; }

    /// The button that Enter clicks / that Esc clicks: the visible, enabled TButton marked
    /// Default / Cancel, nullptr when none.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    // Event handlers for the subclass.
    virtual void FormCreate(TObject* Sender);
    virtual void FormShow(TObject* Sender);
    virtual void FormDestroy(TObject* Sender);
    virtual void FormResize(TObject* Sender);

protected:
    /// Call at the end of the subclass constructor: runs FormCreate, guarded. From then on size
    /// changes run FormResize.
    void DoCreate();
    /// Call at the start of the subclass destructor: runs FormDestroy, guarded.
    void DoDestroy();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Outer bounds set while the frame was unknown; each part is kept only if it was set.
    struct WantedFrame {
        std::optional<int> left, top, width, height;
    };

    QSize FrameExtra() const;
    void MoveFrameTo(int left, int top);
    void FitWantedFrame();
    void ResizeWindow(int width, int height);
    void ApplyBorderStyle();
    void LayOutMenuAndClient();
    void DispatchResize();
    void PlaceOnShow();
    QScreen* HomeScreen() const;
    /// The visible window this one belongs to: its parent's, else the main form; nullptr when none.
    QWidget* OwnerWindow() const;
    /// Where an outer frame of `outer` stands centred on OwnerWindow(), wholly on its screen.
    QPoint CentredOnOwner(const QSize& outer) const;
    /// Takes the outer frame from `frame` to `fitted`: its size, and its place once it has one.
    void ApplyFittedFrame(const QRect& frame, const QRect& fitted);

    TFont m_font;
    TShownText m_caption; // a journal's 8-bit bytes, such as a wine's name, show as its fields do
    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSizeable;
    TPosition m_position = TPosition::poDefault;
    TMainMenu* m_menu = nullptr;
    int m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_shown = false;
    QSize m_lastResizeSize;
    QSize m_lastResizeFrameSize;
    WantedFrame m_wanted;
    bool m_frameKnown = false;
    bool m_fitting = false;
    bool m_fitQueued = false;
    bool m_centreOnOwner = false;
    std::optional<QMargins> m_fittedToFrame;
};
