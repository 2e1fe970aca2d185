#include "platform/core/BackupFolder.h"

#include "platform/core/ProgramPlaces.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kExtension = ".fbk";
// "-YYYY-MM-DD-HHMMSS.fbk"
constexpr size_t kStampLength = 1 + 10 + 1 + 6 + 4;

std::string Stem(const std::string& file) {
    return fs::path(file).stem().string();
}

// The time in the name of a backup of `stem`; none for any other name.
std::optional<std::time_t> StampOf(const std::string& name, const std::string& stem) {
    if (name.size() != stem.size() + kStampLength || name.compare(0, stem.size(), stem) != 0)
        return std::nullopt;
    std::tm tm{};
    char end[8] = {};
    if (std::sscanf(name.c_str() + stem.size(), "-%4d-%2d-%2d-%2d%2d%2d%7s", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, end) != 7 ||
        std::string(end) != kExtension)
        return std::nullopt;
    for (size_t i = stem.size() + 1; i < name.size() - 4; ++i)
        if (name[i] != '-' && (name[i] < '0' || name[i] > '9'))
            return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    if (when == static_cast<std::time_t>(-1))
        return std::nullopt;
    return when;
}

} // namespace

std::string AutomaticBackupFolder(const std::string& file, bool portable) {
    if (portable)
        return (fs::absolute(fs::path(file)).parent_path() / "Backups").string();
    return (fs::path(UserFolder(TUserPlace::upData)) / ExecutableBaseName() / "backups").string();
}

std::string BackupFileName(const std::string& file, std::time_t when) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &when);
#else
    localtime_r(&when, &tm);
#endif
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "-%04d-%02d-%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return Stem(file) + stamp + kExtension;
}

std::vector<std::string> BackupsOf(const std::string& folder, const std::string& file) {
    const std::string stem = Stem(file);
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code regular;
        if (StampOf(name, stem) && it->is_regular_file(regular))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back((fs::path(folder) / name).string());
    return paths;
}

std::optional<std::time_t> NewestBackupTime(const std::string& folder, const std::string& file) {
    const std::vector<std::string> backups = BackupsOf(folder, file);
    if (backups.empty())
        return std::nullopt;
    return StampOf(fs::path(backups.back()).filename().string(), Stem(file));
}

std::vector<std::string> RemoveOldBackups(const std::string& folder, const std::string& file, int keep) {
    std::vector<std::string> backups = BackupsOf(folder, file);
    std::vector<std::string> removed;
    const size_t kept = static_cast<size_t>(std::max(keep, 1));
    for (size_t i = 0; i + kept < backups.size(); ++i) {
        std::error_code ec;
        if (fs::remove(backups[i], ec))
            removed.push_back(backups[i]);
    }
    return removed;
}
