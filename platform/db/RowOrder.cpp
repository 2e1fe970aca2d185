#include "platform/db/RowOrder.h"

#include <algorithm>
#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// A sort hint packs the start of the first key into an entry so that comparing hints compares keys
// as the order does. A text key: its first 11 bytes, padded with blanks, big-endian; `hint` holds
// bytes 0-7, the upper 24 bits of `hintTail` bytes 8-10 and its lowest byte flags. A date key: its
// day number in `hint`. NULL is 0 in both, below every value.
constexpr size_t kHeadBytes = 8;
constexpr size_t kHintBytes = kHeadBytes + 3;
constexpr unsigned kFlagBits = 8;
/// Flag: the hint holds the whole key, so equal hints are equal keys.
constexpr uint32_t kWholeKey = 1;

uint32_t TailBytes(uint32_t hintTail) {
    return hintTail >> kFlagBits;
}

bool HoldsWholeKey(uint32_t hintTail) {
    return hintTail & kWholeKey;
}

/// Every day number, negative ones too, above the NULL hint and in its order.
uint64_t DateHint(int32_t days) {
    return static_cast<uint64_t>(static_cast<int64_t>(days) - INT32_MIN) + 1;
}
} // namespace

TRowOrder::Key TRowOrder::KeyOf(const TRowValue& v) {
    return v.isNull ? Key{} : Key{v.text.data(), static_cast<uint32_t>(v.text.size()), v.days};
}

void TRowOrder::Rekey(int32_t slot) {
    const size_t n = m_fields.size();
    if (n == 0)
        return;
    m_keys.resize(m_rows.Size() * n);
    for (size_t i = 0; i < n; ++i)
        m_keys[static_cast<size_t>(slot) * n + i] =
            m_rows.Live(slot) ? KeyOf(m_rows.Get(slot, m_fields[i].index)) : Key{};
}

void TRowOrder::BuildKeys() {
    const size_t n = m_fields.size();
    m_keys.assign(m_rows.Size() * n, Key{});
    size_t bytes = 0;
    // Read in slot order, the order the rows lie in memory.
    for (size_t slot = 0; slot < m_rows.Size(); ++slot)
        if (m_rows.Live(static_cast<int32_t>(slot)))
            for (size_t i = 0; i < n; ++i) {
                const TRowValue v = m_rows.Get(static_cast<int32_t>(slot), m_fields[i].index);
                m_keys[slot * n + i] = KeyOf(v);
                bytes += v.text.size();
            }
    std::vector<char> block(std::max<size_t>(bytes, 1));
    size_t at = 0;
    for (Key& key : m_keys) {
        if (key.size == 0)
            key.text = nullptr;
        if (key.size == Key::kNull || key.size == 0)
            continue;
        std::memcpy(block.data() + at, key.text, key.size);
        key.text = block.data() + at;
        at += key.size;
    }
    m_keyBlock = std::move(block);
}

void TRowOrder::Sort(std::vector<Field> fields, const std::vector<int32_t>& slots) {
    m_fields = std::move(fields);
    BuildKeys();
    std::vector<Entry> entries;
    entries.reserve(slots.size());
    for (int32_t slot : slots)
        entries.push_back(Placed(slot));
    std::stable_sort(entries.begin(), entries.end(), Less());
    m_order.Assign(entries);
    // The block served the sort, which compares keys at random; single rows finding their places
    // later can read the keys in the rows themselves rather than keep a second copy of them all.
    for (size_t slot = 0; slot < m_rows.Size(); ++slot)
        Rekey(static_cast<int32_t>(slot));
    m_keyBlock = std::vector<char>();
}

void ReleaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::vector<int32_t> TRowOrder::Slots() const {
    std::vector<int32_t> slots;
    slots.reserve(m_order.size());
    m_order.ForEach([&](const Entry& entry) { slots.push_back(entry.slot); });
    return slots;
}

TRowOrder::Entry TRowOrder::Placed(int32_t slot) const {
    Entry entry;
    entry.slot = slot;
    if (m_fields.empty()) {
        entry.hint = static_cast<uint32_t>(slot); // the order is the slots' own
        entry.hintTail = kWholeKey;
        return entry;
    }
    const Key& key = KeyAt(slot, 0);
    if (key.size == Key::kNull)
        return entry;
    if (m_fields[0].isDate) {
        entry.hint = DateHint(key.days);
        entry.hintTail = kWholeKey;
        return entry;
    }
    unsigned char start[kHintBytes];
    std::memset(start, ' ', sizeof start);
    if (key.size)
        std::memcpy(start, key.text, std::min<size_t>(key.size, sizeof start));
    for (size_t i = 0; i < kHeadBytes; ++i)
        entry.hint = entry.hint << 8 | start[i];
    for (size_t i = kHeadBytes; i < kHintBytes; ++i)
        entry.hintTail = entry.hintTail << 8 | start[i];
    entry.hintTail <<= kFlagBits;
    if (DropTrailingBlanks(std::string_view(key.text, key.size)).size() <= kHintBytes)
        entry.hintTail |= kWholeKey;
    return entry;
}

bool TRowOrder::EntryLess::operator()(const Entry& a, const Entry& b) const {
    if (a.hint != b.hint)
        return a.hint < b.hint;
    if (TailBytes(a.hintTail) != TailBytes(b.hintTail))
        return TailBytes(a.hintTail) < TailBytes(b.hintTail);
    // Equal whole keys are equal, unless further index fields tell them apart.
    if (HoldsWholeKey(a.hintTail) && HoldsWholeKey(b.hintTail) && order->m_fields.size() <= 1)
        return false;
    return order->Compare(a.slot, b.slot) < 0;
}

// Without index fields the order is the slot order, which is the provider's.
int TRowOrder::Compare(int32_t a, int32_t b) const {
    if (m_fields.empty())
        return a < b ? -1 : a > b ? 1 : 0;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (int r = CompareRowValues(m_fields[i].isDate, KeyAt(a, i).AsValue(), KeyAt(b, i).AsValue()))
            return r;
    return 0;
}

int TRowOrder::Find(const TSlotSequence& seq, int32_t slot) const {
    const Entry entry = Placed(slot);
    const EntryLess less = Less();
    // Rows with equal keys (a name a journal holds thousands of times) lie in a run in no order of
    // their slots: the run's ends are found by key, and the run itself by slot alone, as comparing
    // keys along it would cost a key comparison per row of the run.
    const size_t end = seq.UpperBound(entry, less);
    for (size_t pos = seq.LowerBound(entry, less); pos < end; ++pos)
        if (seq.At(pos).slot == slot)
            return static_cast<int>(pos);
    return -1;
}

size_t TRowOrder::PlaceIn(const TSlotSequence& seq, const Entry& entry) const {
    return seq.UpperBound(entry, Less());
}

size_t TRowOrder::Insert(int32_t slot) {
    const Entry entry = Placed(slot);
    const size_t at = PlaceIn(m_order, entry);
    m_order.Insert(at, entry);
    return at;
}

bool TRowOrder::Remove(int32_t slot) {
    const int pos = Find(m_order, slot);
    if (pos < 0)
        return false;
    m_order.Erase(static_cast<size_t>(pos));
    return true;
}

void TRowOrder::Clear() {
    // Assigned afresh (not cleared) so a closed dataset gives its memory back.
    m_order.Clear();
    m_keys = std::vector<Key>();
    m_keyBlock = std::vector<char>();
}
