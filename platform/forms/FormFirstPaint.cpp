#include "platform/forms/Application.h"
#include "platform/forms/Form.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>

namespace {
// Under a real display server the first paint comes with the expose, after whatever the event loop
// had queued before; the watcher paints at the expose and only then lets the work start.
class TExposeWatcher : public QObject {
public:
    TExposeWatcher(QWidget* form, std::function<void()> then, int fallbackMs)
        : QObject(form), m_form(form), m_then(std::move(then)) {
        QTimer::singleShot(fallbackMs, this, [this] { Finish(false); });
    }

    void Watch(QWindow* window) {
        window->installEventFilter(this);
        if (window->isExposed())
            QTimer::singleShot(0, this, [this] { Finish(true); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { Finish(true); });
        return false;
    }

private:
    void Finish(bool exposed) {
        if (m_done)
            return;
        m_done = true;
        if (exposed && m_form->isVisible())
            m_form->repaint();
        // Queued once more, so that the paint reaches the screen before the work begins.
        QTimer::singleShot(0, m_form, [then = std::move(m_then)] { TApplication::GuardCall(then); });
        deleteLater();
    }

    QWidget* m_form;
    std::function<void()> m_then;
    bool m_done = false;
};
} // namespace

void TForm::AfterFirstPaint(std::function<void()> then, int fallbackMs) {
    auto* watcher = new TExposeWatcher(this, std::move(then), fallbackMs);
    if (!windowHandle())
        create();
    watcher->Watch(windowHandle());
}
