#pragma once

#include "platform/db/Packet.h"
#include "platform/db/RowTable.h"
#include "platform/db/VisibleRows.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

/// The changes of the cache not yet applied: one entry per row, in the order of their first
/// change, each keeping the values the database holds for it.
class TChangeLog {
public:
    struct Entry {
        int32_t slot;
        TUpdateKind kind;
        TRowBytes old; ///< last applied values (modify, delete)
    };

    size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    std::vector<Entry>& Entries() { return m_entries; }

    /// The entry of `slot`, nullptr when the row has none.
    Entry* Find(int32_t slot);
    void Add(int32_t slot, TUpdateKind kind, TRowBytes old);
    /// Drops the entry of `slot` (it must have one).
    void Erase(int32_t slot);
    void Clear();
    /// Undoes the change of entry `index` in the cache, for one the database refused: the row
    /// gets back the values the database holds (or goes, if it was new) and takes its place. The
    /// entry is spent.
    void Undo(size_t index, TRowTable& rows, TVisibleRows& visible);

    /// The entries as the provider takes them, values read from `rows` (which must outlive the
    /// result).
    std::vector<TDeltaRecord> Delta(const TRowTable& rows) const;

private:
    std::vector<Entry> m_entries;
    std::unordered_map<int32_t, size_t> m_positionOf; ///< slot -> position in m_entries
};
