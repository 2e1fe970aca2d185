#include "platform/db/FieldValues.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <algorithm>

namespace {
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string FieldValueText(const TField* field, const TRowValue& value) {
    if (value.isNull)
        return std::string();
    if (field->DataType() == TFieldType::ftDate)
        return std::string(TDateText(value.days).View());
    std::string s(value.text);
    if (field->DataType() == TFieldType::ftString) {
        const auto* sf = static_cast<const TStringField*>(field);
        if (sf->FixedChar && static_cast<int>(s.size()) < sf->Size)
            s.resize(static_cast<size_t>(sf->Size), ' ');
    }
    return s;
}

TDateTime FieldValueDate(const TField* field, const TRowValue& value) {
    if (value.isNull)
        return 0;
    if (field->DataType() == TFieldType::ftDate)
        return value.days;
    int32_t days;
    if (!ParseDateText(value.text, days))
        throw EConvertError("'" + std::string(value.text) + "' is not a valid date");
    return days;
}

void WriteFieldText(TEditBuffer& buffer, const TField* field, const std::string& text) {
    const int i = field->Index();
    switch (field->DataType()) {
    case TFieldType::ftString: {
        const auto* sf = static_cast<const TStringField*>(field);
        const std::string_view v =
            DropTrailingBlanks(CutToBytes(text, static_cast<size_t>(std::max(sf->Size, 0))));
        v.empty() ? buffer.SetNull(i) : buffer.SetText(i, v);
        break;
    }
    case TFieldType::ftMemo:
        text.empty() ? buffer.SetNull(i) : buffer.SetText(i, text);
        break;
    case TFieldType::ftDate: {
        if (Trim(text).empty()) {
            buffer.SetNull(i);
            break;
        }
        int32_t days;
        if (!ParseDateText(text, days))
            throw EConvertError("'" + text + "' is not a valid date");
        buffer.SetDays(i, days);
        break;
    }
    }
}

TLocateMatch::TLocateMatch(const TField* field, std::string_view key, TLocateOptions options)
    : m_field(field), m_key(key), m_caseless(options & loCaseInsensitive), m_partial(options & loPartialKey) {
    if (field->DataType() == TFieldType::ftString) {
        const auto* sf = static_cast<const TStringField*>(field);
        if (sf->FixedChar)
            m_fixedSize = static_cast<size_t>(std::max(sf->Size, 0));
    }
}

bool TLocateMatch::Matches(std::string_view text, size_t shownSize) const {
    if (m_partial ? m_key.size() > shownSize : m_key.size() != shownSize)
        return false;
    for (size_t i = 0; i < m_key.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (m_caseless ? LowerAscii(c) != LowerAscii(m_key[i]) : c != m_key[i])
            return false;
    }
    return true;
}

bool TLocateMatch::operator()(const TRowValue& value) const {
    if (m_field->DataType() == TFieldType::ftDate && !value.isNull)
        return Matches(TDateText(value.days).View(), TDateText::kLength);
    const size_t shown = value.isNull ? value.text.size() : std::max(value.text.size(), m_fixedSize);
    return Matches(value.text, shown);
}
