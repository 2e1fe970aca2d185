#include "platform/db/PacketReader.h"

#include "platform/core/SysUtils.h"

#include <algorithm>

namespace {
const char* KindName(TColumnKind kind) {
    switch (kind) {
    case TColumnKind::ckText:
        return "String";
    case TColumnKind::ckDate:
        return "Date";
    case TColumnKind::ckTextBlob:
        return "Memo";
    case TColumnKind::ckOther:
        break;
    }
    return "Unknown";
}
} // namespace

TColumnKind ColumnKindOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftDate:
        return TColumnKind::ckDate;
    case TFieldType::ftMemo:
        return TColumnKind::ckTextBlob;
    case TFieldType::ftString:
        break;
    }
    return TColumnKind::ckText;
}

void TPacketReader::Columns(const std::vector<TColumnInfo>& columns) {
    m_columnOf.assign(m_fields.size(), -1);
    m_dropBlanks.assign(m_fields.size(), false);
    for (const auto& f : m_fields) {
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const TColumnInfo& c) { return SameText(c.Name, f->FieldName); });
        if (it == columns.end()) {
            if (f->Optional)
                continue; // reads NULL in every row
            m_fail("Field '" + f->FieldName + "' not found");
        }
        const TColumnKind expected = ColumnKindOf(f->DataType());
        if (it->Kind != expected)
            m_fail("Type mismatch for field '" + f->FieldName + "', expecting: " + KindName(expected) +
                   " actual: " + KindName(it->Kind));
        const auto field = static_cast<size_t>(f->Index());
        m_columnOf[field] = static_cast<int>(it - columns.begin());
        m_dropBlanks[field] = f->DataType() == TFieldType::ftString;
    }
    m_bound = true;
}

void TPacketReader::Row(const TColumnValue* values) {
    if (!m_bound)
        m_fail("Missing data provider or data packet");
    m_rows.rows.push_back(m_rows.codec.Encode(
        [&](int field) {
            const int column = m_columnOf[static_cast<size_t>(field)];
            if (column < 0)
                return TRowValue{};
            const TColumnValue& c = values[column];
            TRowValue v{c.IsNull, c.Text, c.Days};
            if (m_dropBlanks[static_cast<size_t>(field)])
                v.text = DropTrailingBlanks(v.text);
            return v;
        },
        &m_rows.arena));
    if (RowAdded)
        RowAdded(static_cast<int32_t>(m_rows.Size() - 1));
}
