#pragma once

#include <string>

/// A private-profile INI file: "[Section]" lines followed by "Key=Value" lines, section and key
/// names compared ignoring case, 8-bit text taken as it stands.
/// Every call opens and releases the file; nothing is cached, so each read sees the disk as it is.
class TIniFile {
public:
    explicit TIniFile(const std::string& fileName);

    const std::string& FileName() const { return m_fileName; }

    /// The value, trimmed of surrounding blanks and cut to at most 2047 bytes; `def` when the file,
    /// section or key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    /// Decimal with an optional "-", or "0x"/"0X" followed by hexadecimal digits; anything else
    /// (empty, "12px", "0x", out of range) gives `def`.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    /// An integer read with the default 1 or 0; any non-zero value is true.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    /// Creates the file, section or key as needed or replaces the key's value, keeping every other
    /// line as it was. The value stays on its key's line: each line break in it (CR LF, CR or LF) is
    /// written, and reads back, as one blank. The file is replaced atomically; a writable file in a
    /// folder that takes no new files is rewritten in place instead, never left half written. On
    /// failure the file is left as it was and Exception "Unable to write to <full path>" is raised.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    [[noreturn]] void RaiseWriteError() const;

    std::string m_fileName;
};
