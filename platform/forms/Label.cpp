#include "platform/forms/Label.h"

#include "platform/forms/Application.h"

#include <QMouseEvent>

TLabel::TLabel(QWidget* parent) : QLabel(parent), TControl(this) {
    setTextFormat(Qt::PlainText);
}

std::string TLabel::Caption() const {
    return m_caption.Value(text());
}

void TLabel::SetCaption(const std::string& caption) {
    setText(m_caption.Show(caption));
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (!m_autoSize)
        return;
    const QSize hint = sizeHint();
    SetBounds(Left(), Top(), hint.width(), hint.height());
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        TApplication::GuardCall([this] { OnClick(this); });
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}
