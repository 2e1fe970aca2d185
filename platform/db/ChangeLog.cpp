#include "platform/db/ChangeLog.h"

namespace {
std::vector<TColumnValue> ColumnValues(const TRowCodec& codec, const unsigned char* row) {
    std::vector<TColumnValue> out;
    out.reserve(static_cast<size_t>(codec.FieldCount()));
    codec.ForEach(row, [&](int, const TRowValue& v) {
        out.push_back(TColumnValue{v.isNull, v.text, v.days});
    });
    return out;
}
} // namespace

TChangeLog::Entry* TChangeLog::Find(int32_t slot) {
    auto it = m_positionOf.find(slot);
    return it == m_positionOf.end() ? nullptr : &m_entries[it->second];
}

void TChangeLog::Add(int32_t slot, TUpdateKind kind, TRowBytes old) {
    m_positionOf[slot] = m_entries.size();
    m_entries.push_back(Entry{slot, kind, std::move(old)});
}

void TChangeLog::Erase(int32_t slot) {
    auto it = m_positionOf.find(slot);
    const size_t pos = it->second;
    m_positionOf.erase(it);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    for (auto& [s, p] : m_positionOf)
        if (p > pos)
            --p;
}

void TChangeLog::Clear() {
    // Assigned afresh (not cleared) so a closed dataset gives its memory back.
    m_entries = std::vector<Entry>();
    m_positionOf = std::unordered_map<int32_t, size_t>();
}

std::vector<TDeltaRecord> TChangeLog::Delta(const TRowTable& rows) const {
    std::vector<TDeltaRecord> delta;
    delta.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        TDeltaRecord r;
        r.Kind = e.kind;
        if (e.kind != TUpdateKind::ukInsert)
            r.OldValues = ColumnValues(rows.codec, e.old.get());
        if (e.kind != TUpdateKind::ukDelete)
            r.NewValues = ColumnValues(rows.codec, rows.Bytes(e.slot));
        delta.push_back(std::move(r));
    }
    return delta;
}

void TChangeLog::Undo(size_t index, TRowTable& rows, TVisibleRows& visible) {
    Entry& e = m_entries[index];
    TRowBytes& row = rows.rows[static_cast<size_t>(e.slot)];
    size_t nearest;
    switch (e.kind) {
    case TUpdateKind::ukModify:
        visible.Unplace(e.slot);
        row = std::move(e.old);
        visible.Recode(e.slot);
        visible.Place(e.slot, nearest);
        break;
    case TUpdateKind::ukInsert:
        visible.Unplace(e.slot);
        row.reset();
        break;
    case TUpdateKind::ukDelete:
        row = std::move(e.old);
        visible.Recode(e.slot);
        visible.Place(e.slot, nearest);
        break;
    }
}
