#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/EditBuffer.h"
#include "platform/db/Fields.h"
#include "platform/db/RowCodec.h"

#include <string>
#include <string_view>

/// A value as `field`'s AsString gives it: empty for NULL, a date as its text, a fixed-char text
/// padded with blanks to the field's size.
std::string FieldValueText(const TField* field, const TRowValue& value);

/// A value as `field`'s AsDateTime gives it: 0 for NULL; a text must be a date's text.
TDateTime FieldValueDate(const TField* field, const TRowValue& value);

/// Writes `text` through `field` into `buffer` as the field wants it: a string cut to its size
/// without splitting a character and without trailing blanks, a date parsed; empty is NULL.
void WriteFieldText(TEditBuffer& buffer, const TField* field, const std::string& text);

/// Locate's test of one value: the value as AsString shows it (pad blanks included) against the
/// key, whole or as its start, with or without regard to case; compared without building the text.
class TLocateMatch {
public:
    TLocateMatch(const TField* field, std::string_view key, TLocateOptions options);
    bool operator()(const TRowValue& value) const;

private:
    bool Matches(std::string_view text, size_t shownSize) const;

    const TField* m_field;
    std::string_view m_key;
    bool m_caseless;
    bool m_partial;
    size_t m_fixedSize = 0; ///< a fixed-char string field's size, else 0
};
