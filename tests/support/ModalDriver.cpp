#include "ModalDriver.h"

#include "platform/forms/Form.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {
TForm* RunningModalForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TForm*>(widget); form && form->IsModal())
            return form;
    return nullptr;
}
} // namespace

ModalDriver::ModalDriver(std::function<void(TForm&)> drive, TForm* form)
    : m_drive(std::move(drive)), m_form(form) {
    // Polled rather than scheduled once: a command may do work (reading the row, loading a
    // picture) before its form is up, and a failed command never shows it at all.
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(5);
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] { CancelModalRuns(); });
    m_watchdog.start(10000);
}

ModalDriver::~ModalDriver() {
    m_poll.stop();
    m_watchdog.stop();
}

void ModalDriver::Poll() {
    TForm* form = m_form ? m_form : RunningModalForm();
    if (!form || !form->IsModal() || !form->isVisible())
        return;
    m_poll.stop();
    m_run.driven = true;
    m_run.modal = QApplication::activeModalWidget() == form;
    // Keys go where the user's keys go, so drive only once the form has the keyboard.
    if (QTest::qWaitForWindowActive(form))
        m_run.focus = QApplication::focusWidget();
    m_drive(*form);
    if (!m_endLeftOpenWith)
        return;
    // Queued after whatever the drive queued, so that work ends the form first if it can.
    // Tied to the driver and guarded: the form may be gone, or the driver, when it fires.
    QTimer::singleShot(0, &m_poll, [this, form = QPointer<TForm>(form)] {
        if (form && form->IsModal() && form->ModalResult() == mrNone) {
            m_run.leftOpen = true;
            form->SetModalResult(*m_endLeftOpenWith);
        }
    });
}

void ModalDriver::CancelModalRuns() {
    m_poll.stop();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = dynamic_cast<TForm*>(widget); form && form->IsModal()) {
            m_run.timedOut = true;
            form->SetModalResult(mrCancel);
        } else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            m_run.timedOut = true;
            dialog->reject();
        }
    }
}

ModalRun RunModal(TForm& form, const std::function<void(TForm&)>& drive, std::optional<int> endLeftOpenWith) {
    ModalDriver driver(drive, &form);
    if (endLeftOpenWith)
        driver.EndLeftOpenWith(*endLeftOpenWith);
    const int result = form.ShowModal();
    ModalRun run = driver.Run();
    run.result = result;
    EXPECT_FALSE(run.timedOut) << "the form had to be ended by the watchdog";
    return run;
}
