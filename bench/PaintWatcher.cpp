#include "bench/PaintWatcher.h"

#include <QAbstractItemView>
#include <QEvent>

TPaintWatcher::TPaintWatcher(QAbstractItemView* view) : m_view(view) {
    m_view->viewport()->installEventFilter(this);
}

bool TPaintWatcher::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the viewport paints; the paint is done by the time the
    // event loop hands control back, which is where the caller reads the flag.
    if (event->type() == QEvent::Paint && watched == m_view->viewport() && m_view->model() &&
        m_view->model()->rowCount() > 0)
        m_paintedRows = true;
    return false;
}
