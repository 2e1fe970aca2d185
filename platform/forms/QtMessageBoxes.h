#pragma once

#include "platform/forms/Dialogs.h"

/// The real message boxes, over QMessageBox.
class TQtMessageBoxes : public IMessageBoxes {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
    int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                   TMsgDlgButtons buttons, int defaultButton, int cancelButton) override;
};
