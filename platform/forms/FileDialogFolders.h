#pragma once

// Where a file dialog starts: the folder last used for that kind of file in this run, else the
// user's own folder for it (XDG user dirs: Pictures, Documents), else the home folder. Never the
// program's working folder, which is rarely where a user keeps anything.

#include <string>

enum class TFileKind { fkPicture, fkDocument };

/// The folder a dialog for `kind` opens in; an existing folder, always.
std::string FileDialogFolder(TFileKind kind);
/// `fileName`, when it names a file in an existing folder; otherwise that file's name (or
/// `fileName` itself) in FileDialogFolder(kind). For a dialog's starting choice.
std::string FileDialogStart(TFileKind kind, const std::string& fileName);
/// Notes the folder of `chosen` (a file the user picked) as where `kind`'s next dialog starts.
void RememberFileDialogFolder(TFileKind kind, const std::string& chosen);
