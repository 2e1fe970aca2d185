#pragma once

// The client dataset's parts, shared by the files of its implementation only.

#include "platform/db/ChangeLog.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/EditBuffer.h"
#include "platform/db/Fields.h"
#include "platform/db/Packet.h"
#include "platform/db/RowCodec.h"
#include "platform/db/RowTable.h"
#include "platform/db/VisibleRows.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

/// Finds the rows of one key value without a pass over every row: a hash table of the slots by
/// their key, made at the first look-up by that field. Rows written since are noted beside it and
/// rows appended since are looked at one by one, so a look-up finds every row of the key; the rows
/// a look-up gives are checked against the key itself.
class TKeyIndex {
public:
    /// The live slots whose `field` holds `key`, ascending.
    std::vector<int32_t> Slots(const TRowTable& rows, int field, std::string_view key);
    /// After the row of `slot` took other values.
    void Note(const TRowTable& rows, int32_t slot);
    void Clear() {
        m_field = -1;
        m_built = m_indexed = 0;
        m_table = std::vector<Bucket>();
        m_noted = std::vector<std::pair<uint64_t, int32_t>>();
    }

private:
    /// Open addressing, probed in turn; the tag (the hash's high half) spares reading most rows
    /// that are not the key's.
    struct Bucket {
        uint32_t tag = 0;
        int32_t slot = -1; ///< -1: empty
    };
    void Build(const TRowTable& rows, int field);
    int m_field = -1;
    size_t m_built = 0;   ///< rows the table held when the index was made
    size_t m_indexed = 0; ///< slots in it
    std::vector<Bucket> m_table;
    std::vector<std::pair<uint64_t, int32_t>> m_noted; ///< hash of the key, slot
};

inline bool IsEditing(TDataSetState s) {
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

inline bool IsDate(const TField* f) {
    return f->DataType() == TFieldType::ftDate;
}

/// The rows, their order and filter, the change log and the edit buffer; the dataset's state and
/// cursor are the dataset's own.
struct TClientDataSet::Impl {
    Impl() : visible(rows) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    TRowTable rows;
    TVisibleRows visible;
    TChangeLog log;
    TEditBuffer buffer;
    TKeyIndex keys;
    /// The fields as the provider sees them, made when the dataset opens: fields change only
    /// while it is closed, and an apply should not rebuild them every time.
    std::vector<TDeltaField> deltaFields;

    void Clear() {
        // The log's old rows may lie in the rows' arena.
        log.Clear();
        rows.Clear();
        visible.Clear();
        buffer.SetSlot(-1);
        keys.Clear();
        deltaFields = std::vector<TDeltaField>();
    }

    TRowValue Get(int32_t slot, const TField* f) const { return rows.Get(slot, f->Index()); }

    /// The current record's value: the edit buffer while editing.
    TRowValue Current(const TField* f, TDataSetState state, int cur) const {
        if (IsEditing(state))
            return buffer.Value(f->Index());
        return cur >= 0 ? Get(visible.SlotAt(cur), f) : TRowValue{};
    }

    /// A visible row as the grid shows it: the edit buffer stands for the row being edited. Out
    /// of range reads as empty, like a dataset without a current row.
    TRowValue At(int pos, const TField* f, TDataSetState state, int cur) const {
        if (pos < 0 || pos >= visible.Count())
            return TRowValue{};
        if (state == TDataSetState::dsEdit && pos == cur)
            return buffer.Value(f->Index());
        return Get(visible.SlotAt(pos), f);
    }
};
