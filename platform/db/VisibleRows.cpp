#include "platform/db/VisibleRows.h"

#include "platform/db/TextSearch.h"

#include <algorithm>
#include <utility>

void TVisibleRows::Refilter(bool filtering) {
    m_filtering = filtering;
    if (!Filtering()) {
        // Kept for the next filter or find.
        m_passing.Empty();
        return;
    }
    if (!(m_filtering && filter.HasField())) {
        std::vector<uint32_t>& positions = m_positions;
        positions.clear();
        const std::vector<int32_t>* passing = selection.PassingSlots();
        const std::vector<int32_t>& slots = order.KeptSlots();
        if (passing && passing->size() < slots.size() / 16) {
            // Few rows pass: their places in the order, sorted.
            const std::vector<int32_t>& places = order.KeptPositions();
            positions.reserve(passing->size());
            for (int32_t slot : *passing)
                if (const int32_t at = places[static_cast<size_t>(slot)]; at >= 0)
                    positions.push_back(static_cast<uint32_t>(at));
            std::sort(positions.begin(), positions.end());
        } else {
            // The order's slots alone, 4 bytes a row, and one byte of the selection for each.
            selection.WithMaskTest([&](auto passes) {
                for (size_t i = 0; i < slots.size(); ++i)
                    if (passes(slots[i]))
                        positions.push_back(static_cast<uint32_t>(i));
            });
        }
        m_passing.AssignAt(order.Sequence(), positions);
        return;
    }
    filter.Prepare();
    const bool selecting = selection.Active();
    filter.WithCodedTest([&](auto passes) {
        m_passing.AssignIf(order.Sequence(), [&](const TSlotSequence::Entry& entry) {
            return passes(entry.slot) && (!selecting || selection.Passes(entry.slot));
        });
    });
}

void TVisibleRows::Narrow() {
    if (!Filtering()) {
        Refilter(m_filtering);
        return;
    }
    m_passing.KeepIf([&](const TSlotSequence::Entry& entry) { return selection.Passes(entry.slot); });
}

void TVisibleRows::ReadyForFind() {
    const size_t rows = order.KeptSlots().size();
    // Touched now, so that the first find writes into memory at hand.
    if (m_positions.capacity() < rows) {
        m_positions.resize(rows);
        m_positions.clear();
    }
    m_passing.Reserve(rows);
}

int TVisibleRows::Find(int32_t slot) const {
    if (slot < 0 || !m_rows.Live(slot))
        return -1;
    return order.Find(Sequence(), slot);
}

int TVisibleRows::Place(int32_t slot, size_t& nearest) {
    const size_t at = order.Insert(slot);
    if (!Filtering()) {
        nearest = at;
        return static_cast<int>(at);
    }
    const TSlotSequence::Entry entry = order.Placed(slot);
    nearest = order.PlaceIn(m_passing, entry);
    if (!Passes(slot))
        return -1;
    m_passing.Insert(nearest, entry);
    return static_cast<int>(nearest);
}

void TVisibleRows::Unplace(int32_t slot, int shownAt) {
    // A search among a million rows misses the cache at most of its steps; the row being edited is
    // the current one, whose place the cursor knows.
    const bool known = shownAt >= 0 && shownAt < Count() && SlotAt(shownAt) == slot;
    if (!Filtering()) {
        if (known)
            order.EraseAt(static_cast<size_t>(shownAt));
        else
            order.Remove(slot);
        return;
    }
    order.Remove(slot);
    const int v = known ? shownAt : order.Find(m_passing, slot);
    if (v >= 0)
        m_passing.Erase(static_cast<size_t>(v));
}

int32_t TVisibleRows::RemoveAt(int pos) {
    const int32_t slot = SlotAt(pos);
    if (Filtering()) {
        m_passing.Erase(static_cast<size_t>(pos));
        order.Remove(slot);
    } else {
        order.EraseAt(static_cast<size_t>(pos));
    }
    return slot;
}

void TVisibleRows::Clear() {
    order.Clear();
    filter.Clear();
    selection.Clear();
    m_passing.Clear();
    m_positions = std::vector<uint32_t>();
}

// The rows are read in the order they lie in memory: in index order every row would be a jump
// across the heap. A row is tested only when it would come before the best match so far.
template <class Matches> int32_t TVisibleRows::FirstSlot(size_t from, size_t to, Matches matches) const {
    int32_t best = -1;
    for (size_t i = from; i < to; ++i) {
        const auto slot = static_cast<int32_t>(i);
        if (!Shows(slot) || (best >= 0 && !Earlier(slot, best)))
            continue;
        if (matches(slot))
            best = slot;
    }
    return best;
}

int TVisibleRows::FirstMatch(const std::vector<int>& fields,
                             const std::function<bool(const std::string_view* values)>& matches) const {
    // The fields in row order, each with its place in `values`, so one walk along a row reads all.
    std::vector<std::pair<int, size_t>> wanted;
    for (size_t i = 0; i < fields.size(); ++i)
        wanted.emplace_back(fields[i], i);
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::string_view> values(fields.size());
    const int32_t slot = FirstSlot(0, m_rows.Size(), [&](int32_t slot) {
        const unsigned char* p = m_rows.Bytes(slot);
        int index = 0;
        for (const auto& [fieldIndex, out] : wanted) {
            for (; index < fieldIndex; ++index)
                p = TRowCodec::Skip(p);
            TRowValue value;
            TRowCodec::Read(p, m_rows.codec.IsDate(fieldIndex), value);
            values[out] = value.text;
        }
        return matches(values.data());
    });
    return slot < 0 ? -1 : Find(slot);
}

int TVisibleRows::FirstContaining(const std::vector<SearchedField>& fields, std::string_view folded) const {
    if (folded.empty())
        return -1;
    std::vector<SearchedField> wanted = fields;
    std::sort(wanted.begin(), wanted.end(),
              [](const SearchedField& a, const SearchedField& b) { return a.index < b.index; });
    auto contains = [&](int32_t slot) {
        const unsigned char* p = m_rows.Bytes(slot);
        int index = 0;
        for (const SearchedField& field : wanted) {
            for (; index < field.index; ++index)
                p = TRowCodec::Skip(p);
            TRowValue value;
            TRowCodec::Read(p, m_rows.codec.IsDate(field.index), value);
            // A NULL or a date reads as empty, and an empty value contains nothing.
            if (!value.isNull && !m_rows.codec.IsDate(field.index) &&
                ContainsFolded(value.text, folded, field.padTo))
                return true;
        }
        return false;
    };
    const int32_t best = FirstSlot(0, m_rows.Size(), contains);
    return best < 0 ? -1 : Find(best);
}
