#include "platform/core/SafeFiles.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include "platform/core/WinText.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
unsigned long ProcessId() {
    return GetCurrentProcessId();
}

bool ProcessRuns(unsigned long pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

int OpenNew(const std::string& path) {
    return _wopen(ToWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int WriteSome(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}

int SyncFile(int fd) {
    return _commit(fd);
}

int CloseFile(int fd) {
    return _close(fd);
}

void SyncFolder(const fs::path&) {
    // NTFS journals its renames; there is no folder handle to flush.
}

int Rename(const std::string& from, const std::string& to) {
    if (MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION ? EACCES : EIO;
    return -1;
}

void Remove(const std::string& path) {
    _wunlink(ToWide(path).c_str());
}
#else
unsigned long ProcessId() {
    return static_cast<unsigned long>(getpid());
}

bool ProcessRuns(unsigned long pid) {
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

int OpenNew(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

ssize_t WriteSome(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}

int SyncFile(int fd) {
    return ::fsync(fd);
}

int CloseFile(int fd) {
    return ::close(fd);
}

// A rename is durable only once the folder that records it is.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int Rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
}

void Remove(const std::string& path) {
    ::unlink(path.c_str());
}
#endif

} // namespace

std::string TemporaryNameFor(const std::string& target, const std::string& tag) {
    const fs::path path(target);
    return (path.parent_path() /
            ("." + path.filename().string() + "." + tag + "-" + std::to_string(ProcessId())))
        .string();
}

std::vector<std::string> RemoveLeftovers(const std::string& folder, const std::string& tag) {
    std::vector<std::string> removed;
    const std::string marker = "." + tag + "-";
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t at = name.rfind(marker);
        if (name.empty() || name[0] != '.' || at == std::string::npos || at == 0)
            continue;
        const char* digits = name.data() + at + marker.size();
        const char* last = name.data() + name.size();
        unsigned long pid = 0;
        const auto [ptr, error] = std::from_chars(digits, last, pid);
        if (error != std::errc() || ptr != last || digits == last || ProcessRuns(pid))
            continue;
        std::error_code ignored;
        if (fs::remove(it->path(), ignored))
            removed.push_back(it->path().string());
    }
    return removed;
}

TReplacingFile::TReplacingFile(const std::string& target)
    : m_target(target), m_temporary(TemporaryNameFor(target, "writing")) {
    m_fd = OpenNew(m_temporary);
    if (m_fd < 0 && errno == EEXIST) {
        // The name carries this process's id, so the file is a leftover of an ended process that
        // had the same id.
        Remove(m_temporary);
        m_fd = OpenNew(m_temporary);
    }
    if (m_fd < 0)
        throw Exception("cannot write " + m_target + ": " + std::strerror(errno));
#ifndef _WIN32
    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
#endif
}

TReplacingFile::~TReplacingFile() {
    if (m_fd >= 0)
        CloseFile(m_fd);
    if (!m_committed)
        Remove(m_temporary);
}

void TReplacingFile::Fail(int error) const {
    throw Exception("cannot write " + m_target + ": " + std::strerror(error));
}

void TReplacingFile::Write(std::string_view data) {
    while (!data.empty()) {
        const auto written = WriteSome(m_fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
}

void TReplacingFile::CloseForOthers() {
    if (m_fd >= 0 && CloseFile(m_fd) != 0) {
        m_fd = -1;
        Fail(errno);
    }
    m_fd = -1;
}

void TReplacingFile::Commit() {
    if (m_fd >= 0) {
        if (SyncFile(m_fd) != 0)
            Fail(errno);
        const int fd = m_fd;
        m_fd = -1;
        if (CloseFile(fd) != 0)
            Fail(errno);
    }
    ReplaceFileDurably(m_temporary, m_target);
    m_committed = true;
}

void ReplaceFileDurably(const std::string& from, const std::string& to) {
    const auto fail = [&](int error) {
        throw Exception("cannot put " + from + " in place of " + to + ": " + std::strerror(error));
    };
#ifdef _WIN32
    const int fd = _wopen(ToWide(from).c_str(), _O_RDWR | _O_BINARY);
#else
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0)
        fail(errno);
    if (SyncFile(fd) != 0) {
        const int error = errno;
        CloseFile(fd);
        fail(error);
    }
    CloseFile(fd);
    if (Rename(from, to) != 0)
        fail(errno);
    SyncFolder(fs::path(to).parent_path());
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(fs::path(a), fs::path(b), ec);
    return !ec && same;
}

bool IsFileLockedByOthers(const std::string& path) {
#ifdef _WIN32
    // An engine opens the databases it attaches without sharing them.
    HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Firebird's engines hold a whole-file flock on every database they attach (exclusive in a
    // single-process engine, shared by the processes of a classic one); record locks are asked too.
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!locked) {
        ::flock(fd, LOCK_UN);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    return locked;
#endif
}
