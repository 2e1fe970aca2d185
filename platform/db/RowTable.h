#pragma once

#include "platform/db/RowCodec.h"

#include <cstdint>
#include <vector>

/// Every row the cache ever held, by slot: the provider's rows in their order, then the appended
/// ones. Slots are never reused, so a refused deletion can bring its row back under its slot.
class TRowTable {
public:
    TRowCodec codec;
    /// Where a load puts its rows; declared before them, so that it goes after them.
    TRowArena arena;
    std::vector<TRowBytes> rows;

    size_t Size() const { return rows.size(); }
    bool Live(int32_t slot) const { return rows[static_cast<size_t>(slot)] != nullptr; }
    const unsigned char* Bytes(int32_t slot) const { return rows[static_cast<size_t>(slot)].get(); }
    TRowValue Get(int32_t slot, int field) const { return codec.Value(Bytes(slot), field); }

    /// Empties the table and gives its memory back. Rows taken out of the table (a change log's
    /// old rows) must be gone first: a loaded one lies in the arena.
    void Clear() {
        rows = std::vector<TRowBytes>();
        arena.Clear();
    }
};
