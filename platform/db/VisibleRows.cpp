#include "platform/db/VisibleRows.h"

#include <algorithm>
#include <utility>

void TVisibleRows::Refilter(bool filtering) {
    m_filtering = filtering;
    m_passing.Clear();
    if (!Filtering())
        return;
    filter.Prepare();
    m_passing.AssignIf(order.Sequence(),
                       [this](const TSlotSequence::Entry& entry) { return filter.Passes(entry.slot); });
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
    if (!filter.Passes(slot))
        return -1;
    m_passing.Insert(nearest, entry);
    return static_cast<int>(nearest);
}

void TVisibleRows::Unplace(int32_t slot) {
    order.Remove(slot);
    if (!Filtering())
        return;
    const int v = order.Find(m_passing, slot);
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
    m_passing.Clear();
}

int TVisibleRows::FirstMatch(const std::vector<int>& fields,
                             const std::function<bool(const std::string_view* values)>& matches) const {
    // The rows are read in the order they lie in memory: in index order every row would be a jump
    // across the heap. Their visible positions say which match comes first.
    std::vector<int32_t> positionOf(m_rows.Size(), -1);
    int32_t position = 0;
    Sequence().ForEach(
        [&](const TSlotSequence::Entry& entry) { positionOf[static_cast<size_t>(entry.slot)] = position++; });
    // The fields in row order, each with its place in `values`, so one walk along a row reads all.
    std::vector<std::pair<int, size_t>> wanted;
    for (size_t i = 0; i < fields.size(); ++i)
        wanted.emplace_back(fields[i], i);
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::string_view> values(fields.size());
    int32_t first = -1;
    for (size_t slot = 0; slot < m_rows.Size(); ++slot) {
        const int32_t pos = positionOf[slot];
        if (pos < 0 || (first >= 0 && pos > first))
            continue;
        const unsigned char* p = m_rows.Bytes(static_cast<int32_t>(slot));
        int index = 0;
        for (const auto& [fieldIndex, out] : wanted) {
            for (; index < fieldIndex; ++index)
                p = TRowCodec::Skip(p);
            TRowValue value;
            TRowCodec::Read(p, m_rows.codec.IsDate(fieldIndex), value);
            values[out] = value.text;
        }
        if (matches(values.data()))
            first = pos;
    }
    return first;
}
