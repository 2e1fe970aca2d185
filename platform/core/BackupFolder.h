#pragma once

// Where the program's automatic backups of a file go, what they are called, and how many stay.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

/// The folder of the automatic backups of `file`: a portable copy keeps them in "Backups" beside
/// the file, an installed one in the user's data folder ($XDG_DATA_HOME/<executable>/backups).
/// Not created here.
std::string AutomaticBackupFolder(const std::string& file, bool portable);

/// The name of a backup of `file` made at `when` (local time): "Wines-2027-01-03-093000.fbk" for
/// Wines.fdb. Names of one file sort in the order they were made.
std::string BackupFileName(const std::string& file, std::time_t when);

/// The backups of `file` in `folder` (named as BackupFileName names them; nothing else), oldest
/// first, with their folder.
std::vector<std::string> BackupsOf(const std::string& folder, const std::string& file);

/// When the newest of them was made, as its name says; none when there is none.
std::optional<std::time_t> NewestBackupTime(const std::string& folder, const std::string& file);

/// Removes the oldest backups of `file` in `folder` until `keep` are left (at least one stays);
/// returns the paths removed. Files of other names are never touched.
std::vector<std::string> RemoveOldBackups(const std::string& folder, const std::string& file, int keep);
