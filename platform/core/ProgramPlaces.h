#pragma once

#include <string>

// Where the program keeps its own files. A copy in a folder its user may write (unpacked from an
// archive, built in place) keeps them beside the executable; an installed copy keeps them in the
// user's own folders, as the XDG base directory rules name them.

enum class TUserPlace {
    upConfig, ///< $XDG_CONFIG_HOME, else ~/.config
    upData,   ///< $XDG_DATA_HOME, else ~/.local/share
    upCache,  ///< $XDG_CACHE_HOME, else ~/.cache
};

/// The folder of the running executable, with its trailing separator.
std::string ExecutableFolder();

/// The executable's file name without its folder and extension ("KorvaneJournal").
std::string ExecutableBaseName();

/// True when this process may create files in `folder` (an existing folder, on a writable mount).
bool FolderWritable(const std::string& folder);

/// True when the program keeps its files beside the executable: its folder is writable and is not
/// one of the system's program folders (/usr, /bin, /sbin, /opt), which root could write but an
/// installed program must not.
bool IsPortable();

/// The user's folder for `place` without a trailing separator. Relative settings are ignored, as
/// the XDG rules ask; with no usable home the folder falls back to /tmp.
std::string UserFolder(TUserPlace place);

/// The full path of the program's file `fileName`: beside the executable when portable, otherwise
/// in `place`/<executable's base name>/, a folder created (mode 0700) when missing.
std::string ProgramFilePath(TUserPlace place, const std::string& fileName);

/// The folder of the read-only files an installed copy ships, with its trailing separator:
/// <prefix>/share/`package`/ for an executable in <prefix>/bin/; on Windows the executable's own
/// folder, where an installer puts them.
std::string ShippedDataFolder(const std::string& package);

/// Starts a new user of an installed copy with the program's default for one of its files: when
/// ProgramFilePath(`place`, `fileName`) does not exist yet, copies `defaultPath` there. Returns true
/// when it copied. A portable copy, a file the user has already and a missing default change
/// nothing.
bool ProvideDefaultFile(TUserPlace place, const std::string& fileName, const std::string& defaultPath);

/// Points the environment variable `variable` at a folder of the user's own named `folderName`
/// (in $XDG_RUNTIME_DIR, else in the cache folder), created with mode 0700, unless the variable is
/// already set. Returns the variable's value ("" when no such folder could be made: the variable
/// then stays unset). For libraries that read a folder from the
/// environment when they are loaded, so call it before loading them.
std::string UseUserRuntimeFolder(const char* variable, const std::string& folderName);
