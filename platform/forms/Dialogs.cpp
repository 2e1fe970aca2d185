#include "platform/forms/Dialogs.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/QtMessageBoxes.h"

namespace {
IMessageBoxes*& Installed() {
    static IMessageBoxes* boxes = nullptr;
    return boxes;
}
} // namespace

IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes) {
    IMessageBoxes* previous = Installed();
    Installed() = boxes;
    return previous;
}

IMessageBoxes& MessageBoxes() {
    static TQtMessageBoxes real;
    return Installed() ? *Installed() : real;
}

void ShowMessage(const std::string& text) {
    MessageBoxes().ShowMessage(text, Application ? Application->Title() : std::string());
}

int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
               int defaultButton, int cancelButton) {
    return MessageBoxes().MessageDlg(text, caption, type, buttons, defaultButton, cancelButton);
}

void ReportFailure(const std::string& command, const std::exception& failure, const std::string& after) {
    ShowMessage(FailureText(command, failure) + after);
}

void ReportFailure(const std::string& command, const std::string& message) {
    ReportFailure(command, Exception(message));
}

void ReportError(const std::string& text, const std::string& caption) {
    if (Application && Application->TerminationRequested()) {
        TApplication::Log(caption + ": " + text);
        return;
    }
    try {
        MessageDlg(text, caption, mtError, mbOK, mrOk, mrOk);
    } catch (...) {
        // Nothing is left to report with.
    }
}
