// Reading rows again that others may have changed: the rows of one key, placed as a post places
// them, or every row, keeping what the user sees.

#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/PacketReader.h"
#include "platform/db/RowCodec.h"
#include "platform/db/VisibleRows.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

// --- the key index -----------------------------------------------------------------------------

namespace {
uint64_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

// A few rows written or appended after the index was made are looked at one by one; beyond this
// share of the table the index is made afresh.
bool TooManySince(size_t since, size_t indexed) {
    return since > 4096 + indexed / 8;
}
} // namespace

void TKeyIndex::Build(const TRowTable& rows, int field) {
    size_t buckets = 16;
    while (buckets < 2 * rows.Size())
        buckets *= 2;
    m_table.assign(buckets, Bucket{});
    m_noted.clear();
    m_indexed = 0;
    const size_t mask = buckets - 1;
    for (size_t slot = 0; slot < rows.Size(); ++slot) {
        const auto s = static_cast<int32_t>(slot);
        if (!rows.Live(s))
            continue;
        const TRowValue v = rows.Get(s, field);
        if (v.isNull)
            continue;
        const uint64_t hash = HashOf(v.text);
        size_t at = hash & mask;
        while (m_table[at].slot >= 0)
            at = (at + 1) & mask;
        m_table[at] = Bucket{static_cast<uint32_t>(hash >> 32), s};
        ++m_indexed;
    }
    m_field = field;
    m_built = rows.Size();
}

std::vector<int32_t> TKeyIndex::Slots(const TRowTable& rows, int field, std::string_view key) {
    if (field != m_field || TooManySince(m_noted.size() + rows.Size() - m_built, m_indexed))
        Build(rows, field);
    const uint64_t hash = HashOf(key);
    std::vector<int32_t> candidates;
    const size_t mask = m_table.size() - 1;
    for (size_t at = hash & mask; m_table[at].slot >= 0; at = (at + 1) & mask)
        if (m_table[at].tag == static_cast<uint32_t>(hash >> 32))
            candidates.push_back(m_table[at].slot);
    for (const auto& [noted, slot] : m_noted)
        if (noted == hash)
            candidates.push_back(slot);
    for (size_t slot = m_built; slot < rows.Size(); ++slot)
        candidates.push_back(static_cast<int32_t>(slot));
    std::vector<int32_t> slots;
    for (int32_t slot : candidates) {
        if (!rows.Live(slot))
            continue;
        const TRowValue v = rows.Get(slot, field);
        if (!v.isNull && v.text == key)
            slots.push_back(slot);
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

void TKeyIndex::Note(const TRowTable& rows, int32_t slot) {
    if (m_field < 0 || static_cast<size_t>(slot) >= m_built || !rows.Live(slot))
        return;
    const TRowValue v = rows.Get(slot, m_field);
    if (!v.isNull)
        m_noted.emplace_back(HashOf(v.text), slot);
}

// --- refreshing ---------------------------------------------------------------------------------

namespace {
size_t RowSize(const TRowCodec& codec, const unsigned char* row) {
    const unsigned char* p = row;
    for (int f = 0; f < codec.FieldCount(); ++f)
        p = TRowCodec::Skip(p);
    return static_cast<size_t>(p - row);
}

bool SameRow(const TRowCodec& codec, const unsigned char* a, const unsigned char* b) {
    const size_t size = RowSize(codec, a);
    return size == RowSize(codec, b) && std::memcmp(a, b, size) == 0;
}

// A row of its own allocation, so that it outlives the table it was read into.
TRowBytes Copy(const TRowCodec& codec, const unsigned char* row) {
    return codec.Encode([&](int field) { return codec.Value(row, field); });
}
} // namespace

TClientDataSet::TRefreshResult TClientDataSet::RefreshKey(std::string_view keyField,
                                                          const std::string& value) {
    CheckActive();
    if (!m_provider)
        DatabaseError("Missing data provider or data packet");
    const TField* keyF = FieldByName(keyField);
    if (IsDate(keyF))
        DatabaseError("Field '" + keyF->FieldName + "' cannot serve as a key");
    Impl& d = *m_impl;
    const int k = keyF->Index();
    const std::string_view key =
        keyF->DataType() == TFieldType::ftString ? DropTrailingBlanks(value) : std::string_view(value);
    auto holdsKey = [&](const TRowValue& v) { return !v.isNull && v.text == key; };

    TRefreshResult result;
    std::vector<int32_t> slots = d.keys.Slots(d.rows, k, key);
    auto among = [&](int32_t slot) { return std::binary_search(slots.begin(), slots.end(), slot); };
    // The user's own change of these rows comes first: it is applied, or refused and undone, before
    // the rows are read again.
    if (IsEditing(m_state) &&
        (holdsKey(d.buffer.Value(k)) || (m_state == TDataSetState::dsEdit && among(d.buffer.Slot())))) {
        result.Deferred = true;
        return result;
    }
    for (const TChangeLog::Entry& e : d.log.Entries())
        if (among(e.slot) || (e.old && holdsKey(d.rows.codec.Value(e.old.get(), k)))) {
            result.Deferred = true;
            return result;
        }

    TRowTable read;
    read.codec = d.rows.codec;
    {
        TPacketReader reader(m_fields, read, [this](const std::string& message) { DatabaseError(message); });
        m_provider->GetRecordsWhere(keyF->FieldName, value, reader);
    }

    // Rows read as the cache holds them stay; the others pair with the cache's remaining rows of
    // the key in turn, and what is left over joins or leaves.
    std::vector<bool> kept(slots.size(), false);
    std::vector<const unsigned char*> fresh;
    for (size_t r = 0; r < read.Size(); ++r) {
        const unsigned char* row = read.Bytes(static_cast<int32_t>(r));
        bool same = false;
        for (size_t s = 0; s < slots.size() && !same; ++s)
            if (!kept[s] && SameRow(d.rows.codec, d.rows.Bytes(slots[s]), row))
                kept[s] = same = true;
        if (!same)
            fresh.push_back(row);
    }
    struct Step {
        int32_t slot;             ///< -1: a row that joins
        const unsigned char* row; ///< nullptr: the row leaves
    };
    std::vector<Step> steps;
    size_t next = 0;
    for (size_t s = 0; s < slots.size(); ++s)
        if (!kept[s])
            steps.push_back({slots[s], next < fresh.size() ? fresh[next++] : nullptr});
    for (; next < fresh.size(); ++next)
        steps.push_back({-1, fresh[next]});
    if (steps.empty())
        return result;

    // The current row goes last, so that where it would stand is known among the others' places.
    const int32_t current = CurrentSlot();
    std::stable_partition(steps.begin(), steps.end(),
                          [&](const Step& s) { return s.slot != current || current < 0; });
    int fallback = m_cur;
    int removedAt = -1, insertedAt = -1;
    for (const Step& step : steps) {
        int32_t slot = step.slot;
        int before = -1;
        if (slot >= 0) {
            before = slot == current ? m_cur : d.visible.Find(slot);
            d.visible.Unplace(slot, before);
        }
        int after = -1;
        size_t nearest = before >= 0 ? static_cast<size_t>(before) : 0;
        if (step.row) {
            TRowBytes row = Copy(d.rows.codec, step.row);
            if (slot < 0) {
                slot = static_cast<int32_t>(d.rows.Size());
                d.rows.rows.push_back(std::move(row));
                ++result.Added;
            } else {
                d.rows.rows[static_cast<size_t>(slot)] = std::move(row);
                d.keys.Note(d.rows, slot);
                ++result.Changed;
            }
            d.visible.Recode(slot);
            after = d.visible.Place(slot, nearest);
        } else {
            d.rows.rows[static_cast<size_t>(slot)].reset();
            ++result.Removed;
        }
        if (slot == current)
            fallback = after >= 0 ? after : static_cast<int>(nearest);
        removedAt = before;
        insertedAt = after;
    }
    const int curBefore = m_cur;
    SettleOn(current, fallback);
    if (steps.size() > 1)
        NotifyDataSetChanged();
    else if (steps[0].slot == current && current >= 0 && removedAt == insertedAt && curBefore == m_cur)
        NotifyRecordChanged(nullptr);
    else if (removedAt >= 0 || insertedAt >= 0)
        NotifyRowsChanged(removedAt, insertedAt);
    else
        NotifyRowsChanged(-1, -1); // a row that shows neither before nor after: the counts changed
    return result;
}

void TClientDataSet::PrepareRefreshKey(std::string_view keyField) {
    CheckActive();
    m_impl->keys.Slots(m_impl->rows, FieldByName(keyField)->Index(), {});
}

void TClientDataSet::RefreshAll(std::string_view keyField) {
    CheckActive();
    if (!m_provider)
        DatabaseError("Missing data provider or data packet");
    const TField* keyF = FieldByName(keyField);
    if (IsEditing(m_state)) {
        NotifyUpdateData();
        if (IsEditing(m_state) && m_modified)
            DatabaseError("Cannot refresh while a record is being edited");
        Cancel();
    }
    if (!m_impl->log.Empty())
        DatabaseError("Cannot refresh while changes are not applied");

    const bool hadCurrent = m_cur >= 0;
    const std::string currentKey = hadCurrent ? std::string(m_impl->Get(CurrentSlot(), keyF).text) : "";
    // The rows held until then stay while the new ones are read, so a failed reading leaves
    // them as they were.
    std::unique_ptr<Impl> before = std::exchange(m_impl, std::make_unique<Impl>());
    // A progress handler may let controls read meanwhile: they find no current row, not one of
    // the rows that went.
    const int cur = std::exchange(m_cur, -1);
    const bool bof = std::exchange(m_bof, true), eof = std::exchange(m_eof, true);
    try {
        LoadRows();
    } catch (...) {
        m_impl = std::move(before);
        m_cur = cur;
        m_bof = bof;
        m_eof = eof;
        throw;
    }
    const TRowSelection& sought = before->visible.selection;
    TRowSelection& selection = m_impl->visible.selection;
    selection.SetConditions(sought.Conditions());
    if (!sought.FindText().empty())
        selection.SetFind(sought.FindFields(), sought.FindText());
    before.reset();
    m_impl->visible.Refilter(m_filtered);

    int pos = -1;
    if (hadCurrent) {
        const int k = keyF->Index();
        pos = m_impl->visible.FirstMatch(
            {k}, [&](const std::string_view* values) { return values[0] == currentKey; });
    }
    if (pos >= 0)
        Settle(pos);
    else
        ToFirst();
    NotifyDataSetChanged();
}
