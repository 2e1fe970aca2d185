#include "platform/forms/Image.h"

#include "platform/forms/Application.h"
#include "platform/picture/PictureLoader.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

TImage::TImage(QWidget* parent) : QWidget(parent), TControl(this) {}

void TImage::SetPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void TImage::SetPicture(const QPixmap& picture) {
    SetPicture(picture.toImage());
}

void TImage::LoadFromFile(const std::string& path) {
    // The view never shows a picture larger than the largest screen, whatever the file holds.
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->geometry().size() * screen->devicePixelRatio());
    SetPicture(LoadPicture(path, largest));
}

void TImage::Clear() {
    SetPicture(QImage());
}

void TImage::SetStretch(bool value) {
    m_stretch = value;
    update();
}

void TImage::SetProportional(bool value) {
    m_proportional = value;
    update();
}

void TImage::SetCenter(bool value) {
    m_center = value;
    update();
}

QRect TImage::DestRect() const {
    int w = m_picture.width();
    int h = m_picture.height();
    const int cw = width();
    const int ch = height();
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        if (m_proportional && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = cw;
                h = static_cast<int>(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = static_cast<int>(ch * aspect);
                }
            } else {
                h = ch;
                w = static_cast<int>(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = static_cast<int>(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect dest(0, 0, w, h);
    if (m_center)
        dest.translate((cw - w) / 2, (ch - h) / 2);
    return dest;
}

void TImage::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QRect dest = DestRect();
    if (dest.size() != m_picture.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(dest, m_picture);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        TApplication::GuardCall([this] { OnClick(this); });
}
