#pragma once

#include <string>

/// A new, uniquely named folder inside `parent`, removed with everything in it when the object
/// ends.
class TScratchFolder {
public:
    /// Raises Exception when the folder cannot be made.
    TScratchFolder(const std::string& parent, const std::string& prefix);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    /// `name` inside the folder.
    std::string File(const std::string& name) const;

private:
    std::string m_path;
};
