#pragma once

#include <QObject>
#include <functional>
#include <string>

/// The open-file dialog for pictures: lists every format the picture loader reads plus an "All"
/// entry, previews the selected picture, and accepts a typed name of a file that does not exist.
class TOpenPictureDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenPictureDialog(QObject* owner);

    std::string Name;
    /// The chosen file's full path; before Execute, the file whose folder the dialog starts in (as
    /// FileDialogStart says for a picture). A confirmed choice's folder is remembered.
    std::string FileName;
    /// Runs the dialog; true when the user confirmed a name.
    bool Execute();

    /// Answers Execute instead of the dialog (tests): gets FileName to change, returns the answer.
    using TExecuteHook = std::function<bool(std::string& fileName)>;
    /// Installs `hook` (empty: the real dialog again); returns the previous one.
    static TExecuteHook SetExecuteHook(TExecuteHook hook);
};
