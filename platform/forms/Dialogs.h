#pragma once

// The program's message boxes. Every box goes through one replaceable IMessageBoxes, so a test
// can answer boxes and read them back without a person.

#include "platform/forms/FormTypes.h"

#include <exception>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    /// A plain box with the text and one OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    /// A box with an icon for `type` and `buttons`; `defaultButton` answers Enter and
    /// `cancelButton` Esc and the close box (both are modal results such as mrYes). Returns the
    /// modal result of the button chosen.
    virtual int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                           TMsgDlgButtons buttons, int defaultButton, int cancelButton) = 0;
};

/// Installs `boxes` (nullptr: the real Qt boxes again); returns the previous one.
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes);
IMessageBoxes& MessageBoxes();

/// A plain box: the text, one OK button, the application's title as caption.
void ShowMessage(const std::string& text);

/// A box of `type` with `buttons`; returns mrYes, mrNo, mrOk or mrCancel.
int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons,
               int defaultButton, int cancelButton);

// Every failure a window tells its user goes through these, so that each box keeps its wording.

/// A plain box: "command. " and the failure's message, then `after` ("\nNo wines imported.");
/// the message alone without a command.
void ReportFailure(const std::string& command, const std::exception& failure, const std::string& after = {});
/// The same for a failure already told as a text (the data module's LastError).
void ReportFailure(const std::string& command, const std::string& message);
/// An error box with `caption` (the default report of a failure, a window's own error box). After
/// a termination signal nobody may be left to answer it: the text goes to the program's log.
void ReportError(const std::string& text, const std::string& caption);
