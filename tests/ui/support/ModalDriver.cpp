#include "ModalDriver.h"

#include "platform/forms/Form.h"

#include <QApplication>
#include <QDialog>

ModalDriver::ModalDriver(std::function<void(TForm&)> drive, int timeoutMs) : m_drive(std::move(drive)) {
    // Polled rather than scheduled once: the command may do work (reading the row, loading a
    // picture) before the form is up, and a failed command never shows it at all.
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(5);
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] { CancelModalRuns(); });
    m_watchdog.start(timeoutMs);
}

ModalDriver::~ModalDriver() {
    m_poll.stop();
    m_watchdog.stop();
}

void ModalDriver::Poll() {
    auto* form = dynamic_cast<TForm*>(QApplication::activeModalWidget());
    if (!form || !form->IsModal() || !form->isVisible())
        return;
    m_poll.stop();
    m_driven = true;
    m_drive(*form);
}

void ModalDriver::CancelModalRuns() {
    m_poll.stop();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = dynamic_cast<TForm*>(widget); form && form->IsModal()) {
            m_timedOut = true;
            form->SetModalResult(mrCancel);
        } else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            m_timedOut = true;
            dialog->reject();
        }
    }
}
