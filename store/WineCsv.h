#pragma once

// CSV as RFC 4180 describes it (with the comma, or the semicolon or tab that spreadsheets write in
// its place), and the text helpers the wine import and export share: dates as YYYY-MM-DD and as
// the services and spreadsheets write them, the file encodings, cutting a text to a byte width.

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
        : Exception("line " + std::to_string(line) + ": " + reason), m_line(line) {
        SetReason(reason);
    }
    size_t Line() const { return m_line; }

private:
    size_t m_line;
};

/// One field of a record: its bytes and whether it was written in quotes (so that an empty
/// quoted field, an empty text, can be told from an empty unquoted one, no value).
struct TCsvField {
    std::string Text;
    bool Quoted = false;
};

/// Reads records from a text held in memory. Records end with CRLF or LF; quoted fields may hold
/// delimiters, doubled quotes and line breaks, kept as they are. Blank lines are passed over. A
/// quote inside an unquoted field (Riesling "Würzgarten") is kept as a character, as spreadsheets
/// read it, and its line noted.
class TCsvReader {
public:
    explicit TCsvReader(std::string_view text, char delimiter = ',');

    /// The next record into `fields`; false at the end. Raises ECsvError for a quote that never
    /// closes or text after a closing quote.
    bool Next(std::vector<TCsvField>& fields);
    /// The lines, in order and each once, that hold a quote inside an unquoted field.
    const std::vector<size_t>& StrayQuoteLines() const { return m_strayQuoteLines; }
    /// The line on which the record last read starts.
    size_t RecordLine() const { return m_recordLine; }
    /// Bytes consumed so far.
    size_t Position() const { return m_pos; }

private:
    std::string_view m_text;
    char m_delimiter;
    size_t m_pos = 0;
    size_t m_line = 1;
    size_t m_recordLine = 0;
    std::vector<size_t> m_strayQuoteLines;
};

/// The delimiter of a CSV text: whichever of comma, semicolon and tab its first record holds most
/// often outside quotes (the comma when none, or on a tie).
char DetectCsvDelimiter(std::string_view text);

/// `text` without the blanks and control characters at its ends.
std::string TrimmedText(std::string_view text);

/// Appends `text` as one field: quoted when it holds a comma, a quote or a line break, or when it
/// is empty (an empty text is written "" so that it reads back as a text, not as no value).
void AppendCsvField(std::string& out, std::string_view text);

/// "YYYY-MM-DD" of whole days since 30 December 1899.
std::string FormatIsoDate(int days);
/// Days since 30 December 1899 of a "YYYY-MM-DD" text naming a real day; nullopt otherwise.
std::optional<int> ParseIsoDate(std::string_view text);

/// How a service's file writes a day: which of the two numbers before the year is the month.
enum class TDateOrder { doMonthFirst, doDayFirst };
/// The orders in which a date fits: both for YYYY-MM-DD, none for a text that is no date.
struct TDateFit {
    bool MonthFirst = false;
    bool DayFirst = false;
    /// What separates the two numbers and the year ('/', '.' or '-'); 0 for YYYY-MM-DD or no date.
    char Separator = 0;
};
/// Whether `text` is a real day read month-first and day-first. A date is YYYY-MM-DD or two numbers
/// and a four-digit year separated by "/", "." or "-"; a time of day after a blank or "T" is ignored.
/// Wherever dates are written with dots the day comes first, so a dotted date fits day-first only.
TDateFit FitServiceDate(std::string_view text);
/// Days since 30 December 1899 of such a date read in `order` (a dotted one always day-first);
/// nullopt when it is no real day so.
std::optional<int> ParseServiceDate(std::string_view text, TDateOrder order);

/// The encodings a text file comes in, told by its byte order mark or by its bytes.
enum class TFileEncoding { feUtf8, feUtf8Bom, feUtf16Le, feUtf16Be, feWindows1252 };
/// "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE" or "Windows-1252".
const char* EncodingName(TFileEncoding encoding);
/// Takes the byte order mark off `bytes` and turns UTF-16 into UTF-8 (a lone surrogate becomes
/// U+FFFD; a last odd byte, half a character, is left out and `oddLastByte` set). Returns the
/// encoding found; bytes without a mark are left as they are and reported as UTF-8, even when they
/// are not: whether they are is the caller's to decide.
TFileEncoding DecodeByteOrderMark(std::string& bytes, bool* oddLastByte = nullptr);

/// The UTF-8 form of a Windows-1252 text (the five bytes the code page leaves unassigned are kept
/// as the C1 control characters of the same number, as Windows itself maps them).
std::string Windows1252ToUtf8(std::string_view text);
/// Cuts `text` to at most `width` bytes. In a UTF-8 text the cut never splits a character; a text
/// in any other encoding is cut at the byte. True when something was cut.
bool CutToWidth(std::string& text, size_t width);
