#include "platform/core/ProgramPlaces.h"

#include "platform/core/SysUtils.h"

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

std::string ExecutableFolder() {
    return ExtractFilePath(ExecutablePath());
}

std::string ExecutableBaseName() {
    const std::string path = ExecutablePath();
    const std::string name = path.substr(ExtractFilePath(path).size());
    return ChangeFileExt(name, "");
}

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
