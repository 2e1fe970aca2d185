#include "store/WineCsv.h"

#include "platform/core/DateTime.h"

#include <cstdio>

TCsvReader::TCsvReader(std::string_view text, char delimiter) : m_text(text), m_delimiter(delimiter) {}

bool TCsvReader::Next(std::vector<TCsvField>& fields) {
    fields.clear();
    const size_t n = m_text.size();
    // Blank lines carry no record.
    while (m_pos < n &&
           (m_text[m_pos] == '\n' || (m_text[m_pos] == '\r' && m_pos + 1 < n && m_text[m_pos + 1] == '\n'))) {
        m_pos += m_text[m_pos] == '\r' ? 2 : 1;
        ++m_line;
    }
    if (m_pos >= n)
        return false;
    m_recordLine = m_line;
    for (;;) {
        TCsvField& field = fields.emplace_back();
        if (m_pos < n && m_text[m_pos] == '"') {
            field.Quoted = true;
            ++m_pos;
            for (;;) {
                const size_t quote = m_text.find('"', m_pos);
                if (quote == std::string_view::npos)
                    throw ECsvError(m_recordLine, "unbalanced quote: a quoted field never closes");
                for (size_t i = m_pos; i < quote; ++i)
                    m_line += m_text[i] == '\n';
                field.Text.append(m_text.substr(m_pos, quote - m_pos));
                m_pos = quote + 1;
                if (m_pos < n && m_text[m_pos] == '"') {
                    field.Text += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (m_pos < n && m_text[m_pos] != m_delimiter && m_text[m_pos] != '\n' &&
                !(m_text[m_pos] == '\r' && m_pos + 1 < n && m_text[m_pos + 1] == '\n'))
                throw ECsvError(m_recordLine, "text after a closing quote");
        } else {
            const size_t start = m_pos;
            while (m_pos < n && m_text[m_pos] != m_delimiter && m_text[m_pos] != '\n' &&
                   !(m_text[m_pos] == '\r' && m_pos + 1 < n && m_text[m_pos + 1] == '\n')) {
                if (m_text[m_pos] == '"' && (m_strayQuoteLines.empty() || m_strayQuoteLines.back() != m_line))
                    m_strayQuoteLines.push_back(m_line);
                ++m_pos;
            }
            field.Text.assign(m_text.substr(start, m_pos - start));
        }
        if (m_pos >= n)
            return true;
        if (m_text[m_pos] == m_delimiter) {
            ++m_pos;
            continue;
        }
        m_pos += m_text[m_pos] == '\r' ? 2 : 1;
        ++m_line;
        return true;
    }
}

char DetectCsvDelimiter(std::string_view text) {
    size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n')
            break;
        else
            commas += c == ',', semicolons += c == ';', tabs += c == '\t';
    }
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

std::string TrimmedText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return std::string(text.substr(b, e - b));
}

void AppendCsvField(std::string& out, std::string_view text) {
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string FormatIsoDate(int days) {
    int year, month, day;
    DecodeDate(days, year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::optional<int> ParseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    const int year = parts[0], month = parts[1], day = parts[2];
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return static_cast<int>(EncodeDate(year, month, day));
}

namespace {

bool IsRealDay(int year, int month, int day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The two numbers and the year of "A/B/YYYY" (or with "." or "-") and the separator; false for any
// other text.
bool SplitDate(std::string_view text, int& a, int& b, int& year, char& separator) {
    text = text.substr(0, text.find_first_of(" T"));
    int parts[3] = {0, 0, 0};
    size_t digits[3] = {0, 0, 0};
    int part = 0;
    separator = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits[part] > 4)
                return false;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if ((c == '/' || c == '.' || c == '-') && part < 2 && digits[part] &&
                   (!separator || c == separator)) {
            separator = c;
            ++part;
        } else {
            return false;
        }
    }
    if (part != 2 || digits[0] > 2 || digits[1] > 2 || digits[2] != 4)
        return false;
    a = parts[0], b = parts[1], year = parts[2];
    return true;
}

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool* oddLastByte) {
    const auto unit = [&](size_t i) {
        const unsigned lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        const unsigned hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        return hi << 8 | lo;
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        unsigned code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    if (oddLastByte)
        *oddLastByte = i < bytes.size();
    return out;
}

} // namespace

std::string Windows1252ToUtf8(std::string_view text) {
    // 0x80-0x9F; the rest of the code page is Latin-1, the same numbers as Unicode.
    static const unsigned short kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    return out;
}

TDateFit FitServiceDate(std::string_view text) {
    const std::string_view date = text.substr(0, text.find_first_of(" T"));
    if (ParseIsoDate(date))
        return {true, true};
    int a = 0, b = 0, year = 0;
    char separator = 0;
    if (!SplitDate(text, a, b, year, separator))
        return {};
    return {separator != '.' && IsRealDay(year, a, b), IsRealDay(year, b, a), separator};
}

std::optional<int> ParseServiceDate(std::string_view text, TDateOrder order) {
    if (std::optional<int> iso = ParseIsoDate(text.substr(0, text.find_first_of(" T"))))
        return iso;
    int a = 0, b = 0, year = 0;
    char separator = 0;
    if (!SplitDate(text, a, b, year, separator))
        return std::nullopt;
    if (separator == '.')
        order = TDateOrder::doDayFirst;
    const int month = order == TDateOrder::doMonthFirst ? a : b,
              day = order == TDateOrder::doMonthFirst ? b : a;
    if (!IsRealDay(year, month, day))
        return std::nullopt;
    return static_cast<int>(EncodeDate(year, month, day));
}

const char* EncodingName(TFileEncoding encoding) {
    switch (encoding) {
    case TFileEncoding::feUtf8Bom:
        return "UTF-8 with BOM";
    case TFileEncoding::feUtf16Le:
        return "UTF-16 LE";
    case TFileEncoding::feUtf16Be:
        return "UTF-16 BE";
    case TFileEncoding::feWindows1252:
        return "Windows-1252";
    default:
        return "UTF-8";
    }
}

TFileEncoding DecodeByteOrderMark(std::string& bytes, bool* oddLastByte) {
    if (oddLastByte)
        *oddLastByte = false;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        bytes.erase(0, 3);
        return TFileEncoding::feUtf8Bom;
    }
    if (bytes.rfind("\xFF\xFE", 0) == 0) {
        bytes = Utf16ToUtf8(std::string_view(bytes).substr(2), false, oddLastByte);
        return TFileEncoding::feUtf16Le;
    }
    if (bytes.rfind("\xFE\xFF", 0) == 0) {
        bytes = Utf16ToUtf8(std::string_view(bytes).substr(2), true, oddLastByte);
        return TFileEncoding::feUtf16Be;
    }
    return TFileEncoding::feUtf8;
}

bool CutToWidth(std::string& text, size_t width) {
    const size_t kept = CutToBytes(text, width).size();
    if (kept == text.size())
        return false;
    text.resize(kept);
    return true;
}
