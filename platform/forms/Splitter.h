#pragma once

#include "platform/forms/Control.h"

#include <QWidget>

/// A bar the user drags to resize the control it touches: with alBottom, the aligned control
/// just below it (its height); with alTop the one above; alLeft/alRight likewise for widths. The
/// resized control and the alClient one keep at least MinSize.
class TSplitter : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TSplitter(QWidget* parent);

    int MinSize() const { return m_minSize; }
    void SetMinSize(int size) { m_minSize = size; }
    /// The control this splitter resizes now, or nullptr.
    TControl* ResizedControl() const;
    /// Moves the splitter by `delta` pixels (down/right positive), as a drag does.
    void MoveBy(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Vertical() const;

    int m_minSize = 30;
    bool m_dragging = false;
    int m_dragStart = 0;
};
