#include "platform/forms/QtMessageBoxes.h"

#include "platform/forms/Application.h"
#include "platform/forms/TextCodec.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace {
QWidget* ParentWindow() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// After a termination signal nobody may be there to answer: a box would hold the process.
bool NobodyToAnswer() {
    return Application && Application->TerminationRequested();
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void TQtMessageBoxes::ShowMessage(const std::string& text, const std::string& caption) {
    if (NobodyToAnswer())
        return;
    QMessageBox box(QMessageBox::NoIcon, DecodeText(caption), DecodeText(text), QMessageBox::Ok,
                    ParentWindow());
    box.exec();
}

int TQtMessageBoxes::MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                                TMsgDlgButtons buttons, int defaultButton, int cancelButton) {
    if (NobodyToAnswer())
        return cancelButton;
    QMessageBox box(IconOf(type), DecodeText(caption), DecodeText(text), QMessageBox::NoButton,
                    ParentWindow());
    const std::pair<TMsgDlgBtn, std::pair<QMessageBox::StandardButton, int>> kinds[] = {
        {mbYes, {QMessageBox::Yes, mrYes}},
        {mbNo, {QMessageBox::No, mrNo}},
        {mbOK, {QMessageBox::Ok, mrOk}},
        {mbCancel, {QMessageBox::Cancel, mrCancel}},
    };
    std::map<QAbstractButton*, int> results;
    for (const auto& [flag, kind] : kinds) {
        if (!(buttons & flag))
            continue;
        QPushButton* button = box.addButton(kind.first);
        results[button] = kind.second;
        if (kind.second == defaultButton)
            box.setDefaultButton(button);
        if (kind.second == cancelButton)
            box.setEscapeButton(button);
    }
    if (results.empty())
        results[box.addButton(QMessageBox::Ok)] = mrOk;
    box.exec();
    const auto found = results.find(box.clickedButton());
    return found != results.end() ? found->second : cancelButton;
}
