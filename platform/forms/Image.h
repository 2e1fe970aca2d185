#pragma once

#include "platform/forms/Control.h"

#include <QImage>
#include <QWidget>
#include <string>

/// A picture view. Stretch scales the picture to the control (Proportional keeps its aspect,
/// enlarging small pictures too); Proportional alone only shrinks pictures that do not fit; Center
/// centres it, otherwise it is drawn from the top-left corner. Outside the picture it is
/// transparent.
class TImage : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    void SetPicture(const QPixmap& picture);
    /// Loads through the picture loader; raises its Exception and then keeps the old picture.
    void LoadFromFile(const std::string& path);
    void Clear();

    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool value);
    bool Center() const { return m_center; }
    void SetCenter(bool value);

    /// Where the picture is drawn, in the control's coordinates.
    QRect DestRect() const;

    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
    bool m_proportional = false;
    bool m_center = false;
};
