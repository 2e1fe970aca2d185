#pragma once

#include <QString>
#include <string>
#include <string_view>

/// Texts arrive as bytes: UTF-8 where they are valid UTF-8, otherwise Windows-1252, the code page
/// of journals written on Windows. Either way every byte shows as a character.
QString DecodeText(std::string_view bytes);
/// The window's text as the program writes it (the system's 8-bit encoding, UTF-8 here).
std::string EncodeText(const QString& text);

/// The bytes a control was given and the text it showed for them. While the control still shows
/// that text the bytes are its value, so a field the user did not touch goes back byte for byte
/// even when its bytes are not in the window's encoding.
class TShownText {
public:
    /// Remembers `bytes` and returns the text to show.
    QString Show(const std::string& bytes);
    /// The remembered bytes while `current` is the text shown, else `current` encoded.
    std::string Value(const QString& current) const;

private:
    std::string m_bytes;
    QString m_shown;
};
