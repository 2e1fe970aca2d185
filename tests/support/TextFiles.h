#pragma once

// Whole small files, for tests that check what the program wrote or give it what it reads.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

/// The file's bytes; empty when it cannot be read.
inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteTextFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

/// Removes whatever a test left at `path`, a read-only file or a folder included.
inline void RemovePath(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

/// What `command` writes to its standard output (run by the shell); empty when it cannot start.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

/// The first line of the file the environment variable `variable` names; empty when it names none.
inline std::string FirstLineOf(const char* variable) {
    const char* file = std::getenv(variable);
    std::string line;
    if (file)
        std::getline(std::ifstream(file), line);
    return line;
}
