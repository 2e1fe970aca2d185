// The form as a dialog: its modal run and result, and Enter, Esc and the close box.

#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWindow>

void TForm::Close() {
    if (IsModal())
        SetModalResult(mrCancel);
    else
        close();
}

int TForm::ShowModal() {
    if (IsModal() || isVisible())
        throw Exception("Cannot make a visible window modal");
    m_modalResult = mrNone;
    if (Application && Application->Terminated())
        return mrCancel;

    QEventLoop loop;
    m_modalLoop = &loop;
    if (Application)
        Application->ModalLoopStarted(&loop);
    struct Restore {
        TForm* form;
        ~Restore() {
            if (Application)
                Application->ModalLoopEnded(form->m_modalLoop);
            form->m_modalLoop = nullptr;
            form->hide();
            form->setWindowModality(Qt::NonModal);
        }
    } restore{this};

    setWindowModality(Qt::ApplicationModal);
    // The window manager then keeps the dialog above the window it belongs to, and places it by it.
    if (QWidget* owner = OwnerWindow()) {
        if (!windowHandle())
            create();
        if (owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    Show();
    if (m_modalResult == mrNone)
        loop.exec();
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel; // the loop was ended from outside (Terminate)
    return m_modalResult;
}

void TForm::SetModalResult(int result) {
    m_modalResult = result;
    if (m_modalLoop && result != mrNone) {
        // Checked when control returns to the loop, so a handler running now may still undo it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_modalLoop && m_modalResult != mrNone)
                    m_modalLoop->exit();
            },
            Qt::QueuedConnection);
    }
}

TButton* TForm::DefaultButton() const {
    for (TButton* button : findChildren<TButton*>()) {
        if (button->Default() && button->isVisibleTo(this) && button->isEnabled())
            return button;
    }
    return nullptr;
}

TButton* TForm::CancelButton() const {
    for (TButton* button : findChildren<TButton*>()) {
        if (button->Cancel() && button->isVisibleTo(this) && button->isEnabled())
            return button;
    }
    return nullptr;
}

void TForm::closeEvent(QCloseEvent* event) {
    if (IsModal()) {
        // The modal run hides the form once the loop has ended.
        event->ignore();
        if (m_modalResult == mrNone)
            SetModalResult(mrCancel);
        return;
    }
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    TButton* button = enter ? DefaultButton() : escape ? CancelButton() : nullptr;
    if (button) {
        event->accept();
        TApplication::GuardCall([button] { button->Click(); });
        return;
    }
    QWidget::keyPressEvent(event);
}
