#include "platform/core/ProgramPlaces.h"

#include "platform/core/SysUtils.h"

#include <filesystem>

#ifdef _WIN32
#include "platform/core/WinText.h"

#include <cstdlib>
#include <cwctype>
#include <shlobj.h>
#include <windows.h>

namespace {
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates `path` and the folders above it that are missing; they inherit the user's own rights.
bool MakeFolders(const std::wstring& path) {
    if (IsFolder(path))
        return true;
    const auto slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':' &&
        !MakeFolders(path.substr(0, slash)))
        return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)) && path)
        folder = path;
    ::CoTaskMemFree(path);
    if (folder.empty()) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
        folder.assign(temp, n);
    }
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

std::wstring Lowered(std::wstring path) {
    for (auto& c : path)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(::towlower(c));
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    return path;
}

// Under Program Files (either of them) or the system folder only an installer writes.
bool IsSystemProgramFolder(const std::string& folder) {
    const std::wstring lowered = Lowered(ToWide(folder));
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_Windows}) {
        PWSTR path = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(*id, 0, nullptr, &path)) && path) {
            const std::wstring prefix = Lowered(path);
            ::CoTaskMemFree(path);
            if (lowered.rfind(prefix, 0) == 0)
                return true;
        } else {
            ::CoTaskMemFree(path);
        }
    }
    return false;
}
} // namespace

#else
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty() && home[0] == '/')
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The XDG rules: an unset or relative variable counts as unset.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    std::string value = Env(variable);
    if (!value.empty() && value[0] == '/')
        return WithoutTrailingSlash(value);
    return HomeFolder() + "/" + fallbackUnderHome;
}

// Creates `path` and the folders above it that are missing; new ones get `mode`.
bool MakeFolders(const std::string& path, mode_t mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode))
        return false;
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool IsSystemProgramFolder(const std::string& folder) {
    for (const char* prefix : {"/usr/", "/bin/", "/sbin/", "/opt/"})
        if (folder.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A runtime folder is only used when it is ours and private, as the XDG rules promise.
bool OwnPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}
} // namespace

#endif

std::string ShippedDataFolder(const std::string& package) {
#ifdef _WIN32
    (void)package;
    return ExecutableFolder();
#else
    return ExecutableFolder() + "../share/" + package + "/";
#endif
}

bool ProvideDefaultFile(TUserPlace place, const std::string& fileName, const std::string& defaultPath) {
    if (IsPortable() || !FileExists(defaultPath))
        return false;
    const std::string target = ProgramFilePath(place, fileName);
    if (FileExists(target))
        return false;
#ifdef _WIN32
    const std::filesystem::path from(ToWide(defaultPath)), to(ToWide(target));
#else
    const std::filesystem::path from(defaultPath), to(target);
#endif
    std::error_code error;
    if (!std::filesystem::copy_file(from, to, error))
        return false;
    // The default is read-only where it is shipped; the user's copy is theirs to write.
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
    return true;
}

std::string ExecutableFolder() {
    return ExtractFilePath(ExecutablePath());
}

std::string ExecutableBaseName() {
    const std::string path = ExecutablePath();
    const std::string name = path.substr(ExtractFilePath(path).size());
    return ChangeFileExt(name, "");
}

#ifdef _WIN32
bool FolderWritable(const std::string& folder) {
    if (folder.empty() || !IsFolder(ToWide(folder)))
        return false;
    // Access rights on Windows are lists a plain check cannot read: trying is the one sure answer.
    std::wstring probe = ToWide(folder);
    if (probe.back() != L'\\' && probe.back() != L'/')
        probe += L'\\';
    probe += L"~write-check-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

bool IsPortable() {
    const std::string folder = ExecutableFolder();
    return FolderWritable(folder) && !IsSystemProgramFolder(folder);
}

std::string UserFolder(TUserPlace place) {
    // Settings roam with the user; data and caches stay on this machine.
    return FromWide(
        KnownFolder(place == TUserPlace::upConfig ? FOLDERID_RoamingAppData : FOLDERID_LocalAppData));
}

std::string ProgramFilePath(TUserPlace place, const std::string& fileName) {
    if (IsPortable())
        return ExecutableFolder() + fileName;
    const std::string folder = UserFolder(place) + "\\" + ExecutableBaseName();
    // A folder that cannot be made shows up later, as the error of the first write into it.
    MakeFolders(ToWide(folder));
    return folder + "\\" + fileName;
}

std::string UseUserRuntimeFolder(const char* variable, const std::string& folderName) {
    const std::wstring name = ToWide(variable);
    if (const wchar_t* set = ::_wgetenv(name.c_str()); set && *set)
        return FromWide(set);
    // The local application data folder is the user's own, as a runtime folder must be.
    const std::string folder = UserFolder(TUserPlace::upCache) + "\\" + folderName;
    if (!MakeFolders(ToWide(folder)))
        return "";
    // Through the C runtime, which also sets the process's own environment, so libraries reading
    // either see it.
    ::_wputenv_s(name.c_str(), ToWide(folder).c_str());
    return folder;
}
#else
bool FolderWritable(const std::string& folder) {
    struct stat st {};
    return !folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsPortable() {
    const std::string folder = ExecutableFolder();
    return FolderWritable(folder) && !IsSystemProgramFolder(folder);
}

std::string UserFolder(TUserPlace place) {
    switch (place) {
    case TUserPlace::upConfig:
        return XdgFolder("XDG_CONFIG_HOME", ".config");
    case TUserPlace::upData:
        return XdgFolder("XDG_DATA_HOME", ".local/share");
    case TUserPlace::upCache:
        break;
    }
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string ProgramFilePath(TUserPlace place, const std::string& fileName) {
    if (IsPortable())
        return ExecutableFolder() + fileName;
    const std::string folder = UserFolder(place) + "/" + ExecutableBaseName();
    // A folder that cannot be made shows up later, as the error of the first write into it.
    MakeFolders(folder, 0700);
    return folder + "/" + fileName;
}

std::string UseUserRuntimeFolder(const char* variable, const std::string& folderName) {
    if (const std::string set = Env(variable); !set.empty())
        return set;
    std::string base = WithoutTrailingSlash(Env("XDG_RUNTIME_DIR"));
    if (base.empty() || base[0] != '/' || !OwnPrivateFolder(base))
        base = UserFolder(TUserPlace::upCache);
    const std::string folder = base + "/" + folderName;
    // Without a folder of its own the library keeps its default, which may still work.
    if (!MakeFolders(folder, 0700))
        return "";
    ::setenv(variable, folder.c_str(), 1);
    return folder;
}
#endif
