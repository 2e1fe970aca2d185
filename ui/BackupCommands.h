#pragma once

// The main window's File menu commands that keep the journal safe: "Back Up Journal..." writes a
// backup in gbak's format of the journal the window has open, without closing it; "Restore
// Journal..." makes a new journal file from a backup.

#include "platform/forms/FormTypes.h"

#include <QObject>
#include <functional>
#include <string>

class TAction;
class TMainFrm;
class TMenuItem;

class TBackupCommands : public QObject {
    Q_OBJECT
public:
    /// Adds the two actions to the form's action list and their items to `fileMenu` (the caller
    /// adds "Exit" after them). The form owns the object.
    TBackupCommands(TMainFrm* form, TMenuItem* fileMenu);

    TAction* BackUpJournalAction;
    TAction* RestoreJournalAction;
    TMenuItem* BackUpJournal1;
    TMenuItem* RestoreJournal1;

    /// Asks for a file and backs the open journal up into it with every change committed so far (a
    /// notes edit still pending is saved first), the window's work going on meanwhile; a progress
    /// dialog shows the engine's words, and its Cancel leaves an existing file as it was.
    void BackUpJournalActionExecute(TObject* Sender);
    /// Asks for a backup and for a new journal file (never the open journal), restores into it,
    /// then offers to open it at the next start.
    void RestoreJournalActionExecute(TObject* Sender);

    enum class TDialog { BackUpTo, RestoreFrom, RestoreInto };
    /// Answers the file dialogs instead of a person (tests): gets which dialog and its start (a
    /// file in the folder it opens) to change into the file chosen; returns whether one was chosen.
    using TFileDialogHook = std::function<bool(TDialog dialog, std::string& fileName)>;
    static inline TFileDialogHook FileDialogHook;
    /// Called while a backup's or restore's progress dialog shows, every time it looks at the
    /// work (tests: the window goes on editing; a Cancel).
    static inline std::function<void()> ProgressHook;

private:
    TMainFrm* m_form;
};
