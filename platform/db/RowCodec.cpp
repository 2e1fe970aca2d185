#include "platform/db/RowCodec.h"

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <string>

TDateText::TDateText(int32_t days) {
    int y, m, d;
    DecodeDate(days, y, m, d);
    // Written by hand: a date field's years are 1..9999, and digits need no locale.
    auto put = [](char* p, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            p[i] = static_cast<char>('0' + value % 10);
    };
    put(m_text, std::clamp(y, 0, 9999), 4);
    m_text[4] = '-';
    put(m_text + 5, m, 2);
    m_text[7] = '-';
    put(m_text + 8, d, 2);
    m_text[kLength] = '\0';
}

bool ParseDateText(std::string_view text, int32_t& days) {
    const std::string s = Trim(text);
    int y, m, d;
    char tail;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    days = static_cast<int32_t>(EncodeDate(y, m, d));
    int y2, m2, d2;
    DecodeDate(days, y2, m2, d2);
    return y2 == y && m2 == m && d2 == d;
}

std::string_view DropTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

int ComparePadded(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (int r = n ? std::memcmp(a.data(), b.data(), n) : 0)
        return r < 0 ? -1 : 1;
    const bool aLonger = a.size() > b.size();
    std::string_view rest = aLonger ? a.substr(n) : b.substr(n);
    for (unsigned char c : rest)
        if (c != ' ')
            return (c > ' ') == aLonger ? 1 : -1;
    return 0;
}

int CompareRowValues(bool isDate, const TRowValue& a, const TRowValue& b) {
    if (a.isNull || b.isNull)
        return static_cast<int>(b.isNull) - static_cast<int>(a.isNull);
    if (isDate)
        return a.days < b.days ? -1 : a.days > b.days ? 1 : 0;
    return ComparePadded(a.text, b.text);
}
