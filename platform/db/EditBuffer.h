#pragma once

#include "platform/db/RowTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The values of the row being edited or inserted, until the post encodes them into a row.
class TEditBuffer {
public:
    /// The row of `slot` being edited, -1 for a new one.
    int32_t Slot() const { return m_slot; }
    void SetSlot(int32_t slot) { m_slot = slot; }

    /// Takes the values of the live row of `slot`.
    void Load(const TRowTable& rows, int32_t slot);
    /// Every value NULL, for a new row of `fields` fields.
    void Reset(int fields);

    TRowValue Value(int field) const {
        const Item& item = m_items[static_cast<size_t>(field)];
        return TRowValue{item.isNull, item.text, item.days};
    }
    void SetText(int field, std::string_view text);
    void SetDays(int field, int32_t days);
    void SetNull(int field);

    TRowBytes Encode(const TRowCodec& codec) const {
        return codec.Encode([&](int field) { return Value(field); });
    }

private:
    struct Item {
        bool isNull = true;
        std::string text;
        int32_t days = 0;
    };
    std::vector<Item> m_items;
    int32_t m_slot = -1;
};
