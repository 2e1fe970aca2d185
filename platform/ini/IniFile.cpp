#include "platform/ini/IniFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "platform/core/WinText.h"

#include <algorithm>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr size_t kMaxValueBytes = 2047;
constexpr size_t npos = std::string::npos;

struct Line {
    std::string text;
    std::string eol; // each line keeps its own terminator, so lines we do not touch stay byte for byte
};

struct IniText {
    std::vector<Line> lines;

    std::string NewEol() const {
        for (const auto& l : lines)
            if (!l.eol.empty())
                return l.eol;
        return "\n";
    }
    void TerminateLast() {
        if (!lines.empty() && lines.back().eol.empty())
            lines.back().eol = NewEol();
    }
    std::string Join() const {
        std::string out;
        for (const auto& l : lines)
            out += l.text + l.eol;
        return out;
    }
};

enum class LoadResult { Ok, Missing, Failed };

LoadResult ReadAll(const std::string& path, std::string& data);

LoadResult Load(const std::string& path, IniText& text) {
    std::string data;
    if (const LoadResult r = ReadAll(path, data); r != LoadResult::Ok)
        return r;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        if (nl == npos) {
            text.lines.push_back({data.substr(pos), ""});
            break;
        }
        size_t end = nl > pos && data[nl - 1] == '\r' ? nl - 1 : nl;
        text.lines.push_back({data.substr(pos, end - pos), data.substr(end, nl + 1 - end)});
        pos = nl + 1;
    }
    return LoadResult::Ok;
}

bool SectionHeader(std::string_view line, std::string& name) {
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    name = Trim(std::string_view(t).substr(1, close == npos ? npos : close - 1));
    return true;
}

bool KeyLine(std::string_view line, std::string& key, std::string& value) {
    size_t eq = line.find('=');
    if (eq == npos)
        return false;
    key = Trim(line.substr(0, eq));
    if (!key.empty() && key[0] == ';')
        return false;
    value = Trim(line.substr(eq + 1));
    // Enclosing quotes keep blanks at the ends of a value (the writer adds them).
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return true;
}

// A line break inside a value would end its line and let the rest pass for keys or a section of
// its own; each break (CR LF, CR or LF) is written as one blank, which is what the value reads back as.
std::string OnOneLine(const std::string& value) {
    if (value.find_first_of("\r\n") == npos)
        return value;
    std::string line;
    line.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            continue; // the LF that follows stands for the pair
        line += c == '\r' || c == '\n' ? ' ' : c;
    }
    return line;
}

// A value that reading would change (blanks at its ends, or enclosing quotes of its own) is written
// in quotes, so that every value reads back as it was written.
std::string Quoted(const std::string& written) {
    const std::string value = OnOneLine(written);
    if (value.empty())
        return value;
    bool blankEnds =
        static_cast<unsigned char>(value.front()) <= 32 || static_cast<unsigned char>(value.back()) <= 32;
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return blankEnds || quoted ? '"' + value + '"' : value;
}

struct Place {
    size_t section = npos;
    size_t key = npos;
    size_t insertAt = npos; // after the section's last non-blank line
};

// Only the first section of a name counts, and the first key of a name in it.
Place Find(const IniText& text, const std::string& section, const std::string& key) {
    Place p;
    std::string name, k, v;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const std::string& line = text.lines[i].text;
        if (SectionHeader(line, name)) {
            if (p.section != npos)
                break;
            if (SameText(name, section)) {
                p.section = i;
                p.insertAt = i + 1;
            }
            continue;
        }
        if (p.section == npos)
            continue;
        if (!Trim(line).empty())
            p.insertAt = i + 1;
        if (KeyLine(line, k, v) && SameText(k, key)) {
            p.key = i;
            break;
        }
    }
    return p;
}

void Put(IniText& text, const std::string& section, const std::string& key, const std::string& value) {
    Place p = Find(text, section, key);
    std::string k, v;
    if (p.key != npos && KeyLine(text.lines[p.key].text, k, v)) {
        text.lines[p.key].text = k + "=" + value;
        return;
    }
    const std::string eol = text.NewEol();
    if (p.section == npos) {
        text.TerminateLast();
        text.lines.push_back({"[" + section + "]", eol});
        text.lines.push_back({key + "=" + value, eol});
        return;
    }
    if (p.insertAt == text.lines.size())
        text.TerminateLast();
    text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(p.insertAt),
                      Line{key + "=" + value, eol});
}

#ifdef _WIN32
class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    void Reset(HANDLE h) {
        Close();
        m_h = h;
    }
    bool Close() {
        const bool ok = !Valid() || ::CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE m_h;
};

// Others may go on reading, writing or renaming the file while we read it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

LoadResult ReadAll(const std::string& path, std::string& data) {
    Handle h(::CreateFileW(ToWide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid())
        return IsMissing(::GetLastError()) ? LoadResult::Missing : LoadResult::Failed;
    char buf[16384];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.Get(), buf, sizeof buf, &n, nullptr))
            return LoadResult::Failed;
        if (n == 0)
            break;
        data.append(buf, n);
    }
    return LoadResult::Ok;
}

struct FileState {
    bool exists = false;
    DWORD attributes = 0;
};

// False when the file may not be written: it is there but a folder, read-only, or its access list
// refuses this user (which only an attempt to open it for writing tells).
bool Inspect(const std::string& target, FileState& state) {
    const std::wstring path = ToWide(target);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    state.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!state.exists)
        return IsMissing(::GetLastError());
    state.attributes = attributes;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return false;
    Handle h(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file that another program holds without sharing its writing may still be replaced whole.
    return h.Valid() || ::GetLastError() == ERROR_SHARING_VIOLATION;
}

bool WriteAll(HANDLE h, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(h, data.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

bool SetLength(HANDLE h, size_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
}

bool WriteAllAt0(HANDLE h, const std::string& data) {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && WriteAll(h, data);
}

bool Refusal(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// Writes a sibling file and moves it over `target` (a rename within the folder, which NTFS makes
// atomic), so a crash or a full disk leaves either the old file or the new one, never a torn one.
// The new file takes the old one's attributes (hidden, say) and its folder's access rights.
// ReplaceFileW is not used: when another program holds the old file open it moves it aside to a
// backup of its own making, which is left behind in the folder.
// `folderRefused` tells when the folder would not take the sibling, or the old file, held open by
// another program without leave to delete it, could not be replaced: the caller rewrites it in place.
bool ReplaceFile(const std::string& target, const std::string& data, const FileState& state,
                 bool& folderRefused) {
    folderRefused = false;
    const DWORD attributes =
        state.exists ? state.attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                           FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                     : 0;
    std::wstring tmp;
    Handle h(INVALID_HANDLE_VALUE);
    for (int i = 0; i < 100 && !h.Valid(); ++i) {
        tmp =
            ToWide(target + "." + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(i) + ".tmp");
        HANDLE created = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                folderRefused = Refusal(error);
                return false;
            }
            continue;
        }
        h.Reset(created);
    }
    if (!h.Valid())
        return false;
    bool ok = WriteAll(h.Get(), data) && ::FlushFileBuffers(h.Get());
    ok = h.Close() && ok;
    if (ok) {
        ok = ::MoveFileExW(tmp.c_str(), ToWide(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        folderRefused = !ok && state.exists && Refusal(::GetLastError());
    }
    if (!ok)
        ::DeleteFileW(tmp.c_str());
    return ok;
}

// For a file that cannot be replaced whole (its folder takes no new files, or another program holds
// it open): the file is rewritten where it is. A shorter text is first padded with blank lines to
// the old length and cut only once it is on disk, so an interruption leaves the old text or the new
// one, at worst followed by blank lines, which read as nothing. A write that fails part-way (a full
// disk) puts the old text back.
bool RewriteInPlace(const std::string& target, const std::string& data, const std::string& old) {
    Handle h(::CreateFileW(ToWide(target).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid())
        return false;
    std::string padded = data;
    if (padded.size() < old.size())
        padded.append(old.size() - padded.size(), '\n');
    bool ok = WriteAllAt0(h.Get(), padded) && ::FlushFileBuffers(h.Get());
    ok = ok && SetLength(h.Get(), data.size()) && ::FlushFileBuffers(h.Get());
    if (!ok) {
        LARGE_INTEGER size{};
        std::string back = old;
        if (::GetFileSizeEx(h.Get(), &size) && back.size() < static_cast<size_t>(size.QuadPart))
            back.append(static_cast<size_t>(size.QuadPart) - back.size(), '\n');
        if (WriteAllAt0(h.Get(), back) && ::FlushFileBuffers(h.Get()) && SetLength(h.Get(), old.size()))
            ::FlushFileBuffers(h.Get());
    }
    return h.Close() && ok;
}

// A settings file reached through a symbolic link is written where the link points, so the link
// survives the replace.
std::string WriteTarget(const std::string& fileName) {
    std::error_code ec;
    const std::filesystem::path path(ToWide(fileName));
    if (std::filesystem::is_symlink(path, ec)) {
        auto real = std::filesystem::canonical(path, ec);
        if (!ec)
            return FromWide(real.wstring());
    }
    return fileName;
}

std::string FullPath(const std::string& path) {
    const std::wstring wide = ToWide(path);
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n)
        return path;
    full.resize(written);
    return FromWide(full);
}

#else
LoadResult ReadAll(const std::string& path, std::string& data) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Failed;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return LoadResult::Failed;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return LoadResult::Ok;
}

struct FileState {
    bool exists = false;
    struct stat st {};
};

// False when the file may not be written: it is there but no regular file, or not writable.
bool Inspect(const std::string& target, FileState& state) {
    state.exists = ::stat(target.c_str(), &state.st) == 0;
    if (!state.exists)
        return errno == ENOENT;
    // The write bits are checked too: the rename would otherwise replace a read-only file, and
    // root passes every access check.
    return S_ISREG(state.st.st_mode) && (state.st.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0;
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// Writes all of `data` from the file's start, whatever the file offset.
bool WriteAllAt(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a sibling file and renames it over `target`, so a crash or a full disk leaves either the
// old file or the new one, never a torn one. The existing file's mode is kept.
// `folderRefused` tells when the folder would not take the sibling file.
bool ReplaceFile(const std::string& target, const std::string& data, const FileState& state,
                 bool& folderRefused) {
    const struct stat* old = state.exists ? &state.st : nullptr;
    folderRefused = false;
    std::string tmp;
    int fd = -1;
    for (int i = 0; i < 100 && fd < 0; ++i) {
        tmp = target + "." + std::to_string(::getpid()) + "-" + std::to_string(i) + ".tmp";
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            folderRefused = errno == EACCES || errno == EPERM || errno == EROFS;
            return false;
        }
    }
    if (fd < 0)
        return false;
    bool ok = true;
    if (old) {
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && ::geteuid() == 0)
            (void)!::fchown(fd, old->st_uid, old->st_gid); // only root may, and then it should
    }
    ok = ok && WriteAllAt(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable; the new content is already in place if this fails.
    std::string folder = ExtractFilePath(target);
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// For a writable file in a folder that takes no new files (an installed program's folder): the
// file is rewritten where it is. A shorter text is first padded with blank lines to the old
// length and cut only once it is on disk, so an interruption leaves the old text or the new one,
// at worst followed by blank lines, which read as nothing. A write that fails part-way (a full
// disk) puts the old text back.
bool RewriteInPlace(const std::string& target, const std::string& data, const std::string& old) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string padded = data;
    if (padded.size() < old.size())
        padded.append(old.size() - padded.size(), '\n');
    bool ok = WriteAllAt(fd, padded) && ::fsync(fd) == 0;
    ok = ok && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        // Within the length the file reached, so putting the old text back needs no new space.
        struct stat now {};
        std::string back = old;
        if (::fstat(fd, &now) == 0 && back.size() < static_cast<size_t>(now.st_size))
            back.append(static_cast<size_t>(now.st_size) - back.size(), '\n');
        if (WriteAllAt(fd, back) && ::fsync(fd) == 0 && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0)
            ::fsync(fd);
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// A settings file reached through a symbolic link is written where the link points, so the link
// survives the rename.
std::string WriteTarget(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::is_symlink(fileName, ec)) {
        auto real = std::filesystem::canonical(fileName, ec);
        if (!ec)
            return real.string();
    }
    return fileName;
}

#endif

bool IsDigits(std::string_view s, bool hex) {
    if (s.empty())
        return false;
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

TIniFile::TIniFile(const std::string& fileName) : m_fileName(fileName) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    IniText text;
    std::string value = def;
    if (Load(m_fileName, text) == LoadResult::Ok) {
        Place p = Find(text, section, key);
        std::string k;
        if (p.key != npos)
            KeyLine(text.lines[p.key].text, k, value);
    }
    return std::string(CutToBytes(value, kMaxValueBytes));
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string s = ReadString(section, key, "");
    std::string_view v(s);
    bool hex = v.size() >= 3 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    if (hex ? IsDigits(v.substr(2), true) : IsDigits(v.substr(!v.empty() && v[0] == '-' ? 1 : 0), false))
        return StrToIntDef(s, def); // still gives `def` for a number out of range
    return def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string target = WriteTarget(m_fileName);
    IniText text;
    FileState state;
    if (!Inspect(target, state))
        RaiseWriteError();
    // Never rewrite a file whose present content could not be read: that would drop it.
    if (state.exists && Load(target, text) != LoadResult::Ok)
        RaiseWriteError();
    const std::string before = state.exists ? text.Join() : std::string();
    Put(text, section, key, Quoted(value));
    bool folderRefused = false;
    if (ReplaceFile(target, text.Join(), state, folderRefused))
        return;
    if (!(state.exists && folderRefused && RewriteInPlace(target, text.Join(), before)))
        RaiseWriteError();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::RaiseWriteError() const {
    throw Exception("Unable to write to " + FullPath(m_fileName));
}
