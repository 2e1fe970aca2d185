// Editing the client dataset's rows: appending, editing, posting, cancelling and deleting; what is
// posted or deleted goes into the change log.

#include "platform/db/ChangeLog.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/EditBuffer.h"
#include "platform/db/RowCodec.h"
#include "platform/db/VisibleRows.h"

#include <utility>

void TClientDataSet::Append() {
    CheckBrowseMode();
    m_impl->buffer.Reset(FieldCount());
    m_state = TDataSetState::dsInsert;
    m_modified = false;
    m_bof = false;
    m_eof = true;
    NotifyEditingChanged();
    NotifyRowsChanged(-1, -1); // the new row joins the visible rows when it is posted
}

void TClientDataSet::Edit() {
    CheckActive();
    if (IsEditing(m_state))
        return;
    if (m_cur < 0) {
        Append();
        return;
    }
    m_impl->buffer.Load(m_impl->rows, CurrentSlot());
    m_state = TDataSetState::dsEdit;
    m_modified = false;
    NotifyEditingChanged();
}

void TClientDataSet::Post() {
    CheckActive();
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    NotifyUpdateData();
    if (IsEditing(m_state)) // a control may have cancelled
        PostRecord();
}

void TClientDataSet::PostRecord() {
    const bool inserting = m_state == TDataSetState::dsInsert;
    if (!inserting && !m_modified) {
        m_state = TDataSetState::dsBrowse;
        NotifyEditingChanged();
        return;
    }
    Impl& d = *m_impl;
    TRowBytes row = d.buffer.Encode(d.rows.codec);
    int32_t slot;
    int oldPos = -1;
    if (inserting) {
        slot = static_cast<int32_t>(d.rows.Size());
        d.rows.rows.push_back(std::move(row));
        d.log.Add(slot, TUpdateKind::ukInsert, nullptr);
    } else {
        slot = d.buffer.Slot();
        oldPos = m_cur;
        d.visible.Unplace(slot, m_cur);
        TRowBytes old = std::exchange(d.rows.rows[static_cast<size_t>(slot)], std::move(row));
        // The log keeps the values the database holds: the first ones of a modified row, none for
        // a row it has not seen yet.
        if (!d.log.Find(slot))
            d.log.Add(slot, TUpdateKind::ukModify, std::move(old));
        d.keys.Note(d.rows, slot);
    }
    d.visible.Recode(slot);
    size_t nearest;
    const int pos = d.visible.Place(slot, nearest);
    Settle(pos >= 0 ? pos : static_cast<int>(nearest));
    d.buffer.SetSlot(-1);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    NotifyEditingChanged();
    if (!inserting && pos == oldPos)
        NotifyRecordChanged(nullptr);
    else
        NotifyRowsChanged(oldPos, pos);
}

void TClientDataSet::Cancel() {
    if (!IsEditing(m_state))
        return;
    const bool wasInsert = m_state == TDataSetState::dsInsert;
    const bool wasModified = m_modified;
    m_impl->buffer.SetSlot(-1);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    Settle(m_cur);
    NotifyEditingChanged();
    if (wasInsert)
        NotifyRowsChanged(-1, -1);
    else if (wasModified)
        NotifyRecordChanged(nullptr);
}

void TClientDataSet::Delete() {
    CheckActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Impl& d = *m_impl;
    if (m_cur < 0)
        DatabaseError("Cannot perform this operation on an empty dataset");
    if (m_state == TDataSetState::dsEdit) {
        // The pending values go with the row.
        d.buffer.SetSlot(-1);
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
        NotifyEditingChanged();
    }
    const int pos = m_cur;
    const int32_t slot = d.visible.RemoveAt(pos);
    TRowBytes& row = d.rows.rows[static_cast<size_t>(slot)];
    if (TChangeLog::Entry* entry = d.log.Find(slot)) {
        if (entry->kind == TUpdateKind::ukInsert)
            d.log.Erase(slot); // the database never saw it
        else
            entry->kind = TUpdateKind::ukDelete;
        row.reset();
    } else {
        d.log.Add(slot, TUpdateKind::ukDelete, std::move(row));
    }
    Settle(pos);
    NotifyRowsChanged(pos, -1);
}

void TClientDataSet::CheckBrowseMode() {
    CheckActive();
    if (!IsEditing(m_state))
        return;
    NotifyUpdateData();
    if (!IsEditing(m_state))
        return;
    if (m_modified)
        PostRecord();
    else
        Cancel();
}
