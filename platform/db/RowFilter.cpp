#include "platform/db/RowFilter.h"

#include <algorithm>
#include <cctype>

bool ParseFilterExpression(std::string_view text, TFilterExpression& out) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    if (i == n) {
        out = TFilterExpression{};
        return true;
    }
    std::string name;
    if (text[i] == '[') {
        const size_t close = text.find(']', i);
        if (close == std::string_view::npos)
            return false;
        name = text.substr(i + 1, close - i - 1);
        i = close + 1;
    } else {
        const size_t start = i;
        while (i < n &&
               (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '$'))
            ++i;
        name = text.substr(start, i - start);
    }
    if (name.empty())
        return false;
    skipBlanks();
    if (i == n || text[i] != '=')
        return false;
    ++i;
    skipBlanks();
    if (i == n || text[i] != '\'')
        return false;
    ++i;
    std::string literal;
    for (;;) {
        if (i == n)
            return false;
        if (text[i] == '\'') {
            if (i + 1 < n && text[i + 1] == '\'') {
                literal += '\'';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        literal += text[i++];
    }
    skipBlanks();
    if (i != n)
        return false;
    out.fieldName = std::move(name);
    out.value.assign(DropTrailingBlanks(literal));
    return true;
}

void TRowFilter::Set(int field, std::string value) {
    m_field = field;
    m_value = std::move(value);
}

uint32_t TRowFilter::Intern(std::string_view text) {
    auto it = m_codeOf.find(std::string(text));
    if (it != m_codeOf.end())
        return it->second;
    const auto code = static_cast<uint32_t>(m_codeOf.size() + 1);
    m_codeOf.emplace(std::string(text), code);
    return code;
}

uint32_t TRowFilter::CodeOf(int32_t slot) {
    if (!m_rows.Live(slot))
        return 0;
    const TRowValue v = m_rows.Get(slot, m_codedField);
    if (v.isNull)
        return 0;
    if (m_rows.codec.IsDate(m_codedField))
        return Intern(TDateText(v.days).View());
    return Intern(DropTrailingBlanks(v.text));
}

void TRowFilter::SetCode(int32_t slot, uint32_t code) {
    const auto at = static_cast<size_t>(slot);
    if (!m_wide && code > UINT8_MAX) {
        m_wideCodes.assign(m_codes.begin(), m_codes.end());
        m_codes = std::vector<uint8_t>();
        m_wide = true;
    }
    if (!m_wide) {
        if (m_codes.size() <= at)
            m_codes.resize(std::max(at + 1, m_rows.Size()));
        m_codes[at] = static_cast<uint8_t>(code);
    } else {
        if (m_wideCodes.size() <= at)
            m_wideCodes.resize(std::max(at + 1, m_rows.Size()));
        m_wideCodes[at] = code;
    }
}

void TRowFilter::Recode(int32_t slot) {
    if (m_codedField >= 0)
        SetCode(slot, CodeOf(slot));
}

void TRowFilter::CodeField(int field) {
    m_codedField = field;
    m_codeOf.clear();
    m_codes = std::vector<uint8_t>();
    m_wideCodes = std::vector<uint32_t>();
    m_wide = false;
}

void TRowFilter::Prepare() {
    if (m_codedField != m_field) {
        CodeField(m_field);
        if (m_codedField >= 0) {
            m_codes.reserve(m_rows.Size());
            for (size_t slot = 0; slot < m_rows.Size(); ++slot)
                Recode(static_cast<int32_t>(slot));
        }
    }
    m_valueCode = m_field >= 0 ? Intern(m_value) : 0;
}

bool TRowFilter::PassesUncoded(int32_t slot) const {
    const TRowValue v = m_rows.Get(slot, m_field);
    if (v.isNull)
        return false;
    if (m_rows.codec.IsDate(m_field))
        return m_value == TDateText(v.days).View();
    return DropTrailingBlanks(v.text) == m_value;
}

void TRowFilter::Clear() {
    CodeField(-1);
    m_codeOf = std::unordered_map<std::string, uint32_t>();
    m_valueCode = 0;
}
