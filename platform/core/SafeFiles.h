#pragma once

// Writing files so that a failure never costs the user a file they had: a new file is made beside
// its target under a name of its own and takes the target's place only once it is complete.

#include <string>
#include <string_view>
#include <vector>

/// A file written beside `target` and put in its place by Commit. Until then, and whenever the
/// writing fails, whatever was at `target` stays exactly as it was; the destructor of an object
/// that was not committed removes the file it made, and only that.
class TReplacingFile {
public:
    /// Creates the new, empty file (".NAME.writing-PID" in the target's folder). Raises Exception
    /// ("cannot write TARGET: reason") when it cannot be made.
    explicit TReplacingFile(const std::string& target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    /// Where the new file is; another writer (a service) may write it after CloseForOthers.
    const std::string& TemporaryPath() const { return m_temporary; }
    const std::string& Target() const { return m_target; }

    /// Appends `data`; raises Exception ("cannot write TARGET: reason").
    void Write(std::string_view data);
    /// Gives up this object's handle, so that someone else writes the file before Commit.
    void CloseForOthers();
    /// Flushes the new file to the disk and renames it over the target; raises as Write.
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
};

/// Renames `from` over `to` once `from` is on the disk, and makes the rename itself durable.
/// Raises Exception ("cannot put FROM in place of TO: reason").
void ReplaceFileDurably(const std::string& from, const std::string& to);

/// True when `a` and `b` are one existing file, whatever the spelling: links, "..", another case
/// where the file system ignores it.
bool IsSameFile(const std::string& a, const std::string& b);

/// True when some process has the file at `path` open under a lock, as a database engine holds the
/// files it has attached (embedded or in a server); false for a file nobody holds or that is absent.
bool IsFileLockedByOthers(const std::string& path);

/// The name of a temporary file beside `target` that carries this process's id:
/// ".NAME.TAG-PID" in the target's folder.
std::string TemporaryNameFor(const std::string& target, const std::string& tag);

/// Removes the files ".ANY.TAG-PID" in `folder` whose process has ended (a run that was killed);
/// returns their paths. Files of running processes stay.
std::vector<std::string> RemoveLeftovers(const std::string& folder, const std::string& tag);
