#include "bench/ScratchFolder.h"

#include "platform/core/Exceptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

TScratchFolder::TScratchFolder(const std::string& parent, const std::string& prefix) {
    std::string pattern = (std::filesystem::path(parent) / (prefix + ".XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw Exception("cannot create a folder like " + pattern + ": " + std::strerror(errno));
    m_path = buffer.data();
}

TScratchFolder::~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TScratchFolder::File(const std::string& name) const {
    return (std::filesystem::path(m_path) / name).string();
}
