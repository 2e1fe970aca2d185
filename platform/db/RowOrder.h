#pragma once

#include "platform/db/RowCodec.h"
#include "platform/db/RowTable.h"
#include "platform/db/SlotSequence.h"
#include "platform/db/SortKind.h"

#include <cstdint>
#include <vector>

/// The live rows in ascending order of the index fields (without index fields, in slot order).
///
/// Each entry carries a sort hint, the start of its first key, so that sorting and finding a row's
/// place compare the sequence's own memory and reach into the keys only where the hints tie.
/// Rows with equal keys keep the order they were placed in, and each row's turn in it is written
/// down, so that a row is found by a binary search even among thousands that share its key.
class TRowOrder {
public:
    struct Field {
        int index = 0;
        bool isDate = false;
        TSortKind kind = TSortKind::Natural;
        bool descending = false;
        bool operator==(const Field&) const = default;
    };
    using Entry = TSlotSequence::Entry;

    explicit TRowOrder(const TRowTable& rows) : m_rows(rows) {}

    const std::vector<Field>& Fields() const { return m_fields; }
    /// Orders `slots` by `fields`; rows with equal keys keep the order they have in `slots`.
    /// `tiesInOrder`: `slots` come ordered by the fields after the first, so that rows whose first
    /// keys are equal need no further sorting.
    void Sort(std::vector<Field> fields, const std::vector<int32_t>& slots, bool tiesInOrder = false);
    /// Makes the current order the base one that the user's orderings start from (the index
    /// order): kept while no row is placed or taken out, so a change of ordering sorts only once.
    void KeepBase();
    /// Whether the base is kept and ordered by `fields`.
    bool HasBase(const std::vector<Field>& fields) const { return m_baseKept && m_baseFields == fields; }
    /// Back to the kept base order.
    void RestoreBase();
    /// Orders the kept base rows by `field` first, rows with equal values in the base order. The
    /// field's keys of every row are kept from the first such sort on, in step with the rows.
    void SortOnBase(const Field& field);
    /// The slots in their current order.
    std::vector<int32_t> Slots() const;
    /// The same, kept until the order changes: a pass over every row in order reads 4 bytes a row.
    const std::vector<int32_t>& KeptSlots();
    /// Each slot's position in the order (kept with KeptSlots); -1 for a slot not in it.
    const std::vector<int32_t>& KeptPositions();
    const TSlotSequence& Sequence() const { return m_order; }

    /// How `slot` is kept in a sequence in this order (by its current key).
    Entry Placed(int32_t slot) const;
    /// Position of `slot` in `seq`, a sequence in this order; -1 if absent.
    int Find(const TSlotSequence& seq, int32_t slot) const;
    /// Where `entry` goes in `seq`: after the entries with an equal key.
    size_t PlaceIn(const TSlotSequence& seq, const Entry& entry) const;

    /// Puts a live row in its place; returns its position.
    size_t Insert(int32_t slot);
    /// Takes `slot` out (its key must still be the one it was placed by); false when absent.
    bool Remove(int32_t slot);
    void EraseAt(size_t pos) {
        DropBase();
        DropKeptSlots();
        m_order.Erase(pos);
    }
    void Clear();

    /// Strict order of placed entries: hints first, the keys where they tie, the rows' turns where
    /// the keys are equal.
    struct EntryLess {
        const TRowOrder* order;
        bool operator()(const Entry& a, const Entry& b) const;
    };
    EntryLess Less() const { return EntryLess{this}; }

private:
    /// One field's sort hints of every slot (ascending), as Placed packs them.
    struct KeyColumn {
        Field field;
        std::vector<uint64_t> hints;
        std::vector<uint32_t> tails;
    };
    const KeyColumn& KeysOf(const Field& field);
    /// The ascending hint of `slot` by `field` alone.
    Entry PlacedBy(const Field& field, int32_t slot) const;
    /// Forgets the base after the rows changed.
    void DropBase();
    /// Orders by the keys alone; equal keys are equivalent.
    struct KeyLess {
        const TRowOrder* order;
        bool operator()(const Entry& a, const Entry& b) const;
    };
    /// Orders `entries` by their keys; equal keys keep their order.
    void SortStably(std::vector<Entry>& entries) const;
    /// Sorts `entries` from `begin` to `end`, whose keys agree in their first `offset` bytes.
    void SortRun(std::vector<Entry>& entries, size_t begin, size_t end, size_t offset) const;
    /// Gives the rows of the order their turns afresh, in order.
    void Restamp();
    uint32_t StampOf(int32_t slot) const {
        return static_cast<size_t>(slot) < m_stamps.size() ? m_stamps[static_cast<size_t>(slot)] : UINT32_MAX;
    }
    int Compare(int32_t a, int32_t b) const;
    /// Compares the values of index field `field` of two rows.
    int CompareField(size_t field, int32_t a, int32_t b) const;
    int CompareBy(const Field& field, int32_t a, int32_t b) const;
    /// The value of index field `field` in the row of `slot`, read from the row itself; NULL for a
    /// slot without a row.
    TRowValue KeyAt(int32_t slot, size_t field) const {
        return m_rows.Live(slot) ? m_rows.Get(slot, m_fields[field].index) : TRowValue{};
    }

    const TRowTable& m_rows;
    std::vector<Field> m_fields;
    bool m_tiesInOrder = false;
    TSlotSequence m_order;
    /// Each slot's turn among the rows with its key: a row placed later gets a later one.
    std::vector<uint32_t> m_stamps;
    uint32_t m_nextStamp = 0;
    /// The base order while it is known (empty while the current order is the base itself).
    std::vector<Entry> m_base;
    std::vector<Field> m_baseFields;
    bool m_baseKept = false;
    std::vector<KeyColumn> m_keys;
    std::vector<int32_t> m_keptSlots;
    std::vector<int32_t> m_keptPositions;
    bool m_slotsKept = false;
    void DropKeptSlots() {
        m_slotsKept = false;
        m_keptSlots = std::vector<int32_t>();
        m_keptPositions = std::vector<int32_t>();
    }
};

/// Hands the pages of freed heap blocks back to the system. A load and a sort free their
/// temporaries among the rows, and the holes they leave would otherwise stay resident.
void ReleaseFreedHeap();

/// Asks the system to back `size` bytes at `data`, a block written next, with large pages where it
/// can: a cache of a million rows would otherwise fault in tens of thousands of small ones.
void PreferLargePages(void* data, size_t size);
