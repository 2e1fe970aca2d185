#pragma once

#include <QObject>

class QAbstractItemView;

/// Tells when an item view's viewport has been painted while its model had rows.
class TPaintWatcher : public QObject {
public:
    explicit TPaintWatcher(QAbstractItemView* view);
    bool PaintedRows() const { return m_paintedRows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_view;
    bool m_paintedRows = false;
};
