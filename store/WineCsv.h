#pragma once

// CSV as RFC 4180 describes it, and the text helpers the wine import and export share: dates as
// YYYY-MM-DD, Windows-1252 conversion and cutting a text to a byte width.

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A file that is not the CSV it should be; Line is where the offending record starts (from 1).
class ECsvError : public Exception {
public:
    ECsvError(size_t line, const std::string& reason)
        : Exception("line " + std::to_string(line) + ": " + reason), m_line(line), m_reason(reason) {}
    size_t Line() const { return m_line; }
    const std::string& Reason() const { return m_reason; }

private:
    size_t m_line;
    std::string m_reason;
};

/// One field of a record: its bytes and whether it was written in quotes (so that an empty
/// quoted field, an empty text, can be told from an empty unquoted one, no value).
struct TCsvField {
    std::string Text;
    bool Quoted = false;
};

/// Reads records from a text held in memory. Records end with CRLF or LF; quoted fields may hold
/// commas, doubled quotes and line breaks, kept as they are. Blank lines are passed over.
class TCsvReader {
public:
    explicit TCsvReader(std::string_view text);

    /// The next record into `fields`; false at the end. Raises ECsvError for a quote that never
    /// closes, text after a closing quote or a quote inside an unquoted field.
    bool Next(std::vector<TCsvField>& fields);
    /// The line on which the record last read starts.
    size_t RecordLine() const { return m_recordLine; }
    /// Bytes consumed so far.
    size_t Position() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_line = 1;
    size_t m_recordLine = 0;
};

/// Appends `text` as one field: quoted when it holds a comma, a quote or a line break, or when it
/// is empty (an empty text is written "" so that it reads back as a text, not as no value).
void AppendCsvField(std::string& out, std::string_view text);

/// "YYYY-MM-DD" of whole days since 30 December 1899.
std::string FormatIsoDate(int days);
/// Days since 30 December 1899 of a "YYYY-MM-DD" text naming a real day; nullopt otherwise.
std::optional<int> ParseIsoDate(std::string_view text);

/// The UTF-8 form of a Windows-1252 text (the five bytes the code page leaves unassigned are kept
/// as the C1 control characters of the same number, as Windows itself maps them).
std::string Windows1252ToUtf8(std::string_view text);
/// Cuts `text` to at most `width` bytes. In a UTF-8 text the cut never splits a character; a text
/// in any other encoding is cut at the byte. True when something was cut.
bool CutToWidth(std::string& text, size_t width);
