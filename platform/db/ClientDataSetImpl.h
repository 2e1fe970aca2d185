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

#include <vector>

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

    TRowTable rows;
    TVisibleRows visible;
    TChangeLog log;
    TEditBuffer buffer;
    /// The fields as the provider sees them, made when the dataset opens: fields change only
    /// while it is closed, and an apply should not rebuild them every time.
    std::vector<TDeltaField> deltaFields;

    void Clear() {
        // The log's old rows may lie in the rows' arena.
        log.Clear();
        rows.Clear();
        visible.Clear();
        buffer.SetSlot(-1);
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
