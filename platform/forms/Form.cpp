#include "platform/forms/Form.h"

#include "platform/forms/Application.h"
#include "platform/forms/Control.h"

#include <QEventLoop>
#include <QResizeEvent>
#include <QShowEvent>

TForm::TForm(const std::string& designName) : QWidget(nullptr, Qt::Window), m_font(this) {
    TApplication::RegisterDesignFonts();
    SetDesignName(designName);
    setObjectName(QString::fromLocal8Bit(Name()));
}

TForm::~TForm() {
    if (m_modalLoop)
        m_modalLoop->exit();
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

void TForm::Show() {
    show();
    activateWindow();
}

void TForm::Hide() {
    hide();
}

void TForm::FormCreate(TObject*) {}
void TForm::FormShow(TObject*) {}
void TForm::FormDestroy(TObject*) {}
void TForm::FormResize(TObject*) {}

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

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitWantedFrame();
    LayOutMenuAndClient();
    TControl::Realign(this);
    DispatchResize();
}
