#include "platform/forms/ImageList.h"

TImageList::TImageList(QObject* owner) : QObject(owner) {}

int TImageList::Add(const QPixmap& picture) {
    QPixmap image = picture;
    if (!image.isNull() && image.size() != QSize(Width(), Height()))
        image = image.scaled(Width(), Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images.push_back(image);
    return Count() - 1;
}

QPixmap TImageList::Pixmap(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return m_images[static_cast<size_t>(index)];
}

QIcon TImageList::Icon(int index) const {
    const QPixmap pixmap = Pixmap(index);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
