#include "platform/db/EditBuffer.h"

void TEditBuffer::Load(const TRowTable& rows, int32_t slot) {
    m_slot = slot;
    m_items.resize(static_cast<size_t>(rows.codec.FieldCount()));
    rows.codec.ForEach(rows.Bytes(slot), [&](int field, const TRowValue& v) {
        Item& item = m_items[static_cast<size_t>(field)];
        item.isNull = v.isNull;
        item.text.assign(v.text);
        item.days = v.days;
    });
}

void TEditBuffer::Reset(int fields) {
    m_slot = -1;
    m_items.resize(static_cast<size_t>(fields));
    for (Item& item : m_items) {
        item.isNull = true;
        item.text.clear();
        item.days = 0;
    }
}

void TEditBuffer::SetText(int field, std::string_view text) {
    Item& item = m_items[static_cast<size_t>(field)];
    item.isNull = false;
    item.text.assign(text);
}

void TEditBuffer::SetDays(int field, int32_t days) {
    Item& item = m_items[static_cast<size_t>(field)];
    item.isNull = false;
    item.days = days;
}

void TEditBuffer::SetNull(int field) {
    Item& item = m_items[static_cast<size_t>(field)];
    item.isNull = true;
    item.text.clear();
}
