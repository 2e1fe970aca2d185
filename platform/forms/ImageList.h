#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <string>
#include <vector>

/// A list of small pictures (16 x 16) that actions, menus and tabs refer to by index.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* owner);

    std::string Name;
    int Width() const { return 16; }
    int Height() const { return 16; }
    /// Adds the picture scaled to 16 x 16; returns its index.
    int Add(const QPixmap& picture);
    int Count() const { return static_cast<int>(m_images.size()); }
    /// A null pixmap/icon for an index outside the list.
    QPixmap Pixmap(int index) const;
    QIcon Icon(int index) const;

private:
    std::vector<QPixmap> m_images;
};
