#include "platform/db/RowOrder.h"

#include "platform/db/TextFold.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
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

/// -1, 0 or 1 as the hints of `a` and `b` order them; 0 also where they cannot tell.
int CompareHints(const TSlotSequence::Entry& a, const TSlotSequence::Entry& b) {
    if (a.hint != b.hint)
        return a.hint < b.hint ? -1 : 1;
    if (TailBytes(a.hintTail) != TailBytes(b.hintTail))
        return TailBytes(a.hintTail) < TailBytes(b.hintTail) ? -1 : 1;
    return 0;
}

/// The hint of a descending order from the ascending one.
void Descend(TSlotSequence::Entry& entry) {
    entry.hint = ~entry.hint;
    entry.hintTail = (~TailBytes(entry.hintTail) & 0xFFFFFF) << kFlagBits | (entry.hintTail & kWholeKey);
}

/// Every day number, negative ones too, above the NULL hint and in its order.
uint64_t DateHint(int32_t days) {
    return static_cast<uint64_t>(static_cast<int64_t>(days) - INT32_MIN) + 1;
}
} // namespace

void TRowOrder::Sort(std::vector<Field> fields, const std::vector<int32_t>& slots, bool tiesInOrder) {
    m_baseKept = false;
    m_base = std::vector<Entry>();
    m_fields = std::move(fields);
    m_tiesInOrder = tiesInOrder && m_fields.size() > 1;
    std::vector<Entry> entries;
    entries.reserve(slots.size());
    for (int32_t slot : slots)
        entries.push_back(Placed(slot));
    SortStably(entries);
    m_order.Assign(entries);
    Restamp();
}

void TRowOrder::SortStably(std::vector<Entry>& entries) const {
    if (m_fields.empty()) {
        // The slots' own order; most often they come in it.
        const auto bySlot = [](const Entry& a, const Entry& b) { return a.slot < b.slot; };
        if (!std::is_sorted(entries.begin(), entries.end(), bySlot))
            std::sort(entries.begin(), entries.end(), bySlot);
        return;
    }
    // Sorting by the hints is a sort of plain numbers; the keys are read only along runs of equal
    // hints, which are long where a journal repeats a name. The place in `entries` breaks ties,
    // which makes the sort stable.
    struct Ranked {
        uint64_t hint;
        uint32_t tail;
        uint32_t at;
    };
    std::vector<Ranked> ranked(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        ranked[i] = Ranked{entries[i].hint, TailBytes(entries[i].hintTail), static_cast<uint32_t>(i)};
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hint != b.hint)
            return a.hint < b.hint;
        return a.tail != b.tail ? a.tail < b.tail : a.at < b.at;
    });
    std::vector<Entry> sorted(entries.size());
    for (size_t i = 0; i < ranked.size(); ++i)
        sorted[i] = entries[ranked[i].at];
    ranked = std::vector<Ranked>();

    for (size_t begin = 0, end = 0; begin < sorted.size(); begin = end) {
        end = begin + 1;
        bool whole = HoldsWholeKey(sorted[begin].hintTail);
        while (end < sorted.size() && CompareHints(sorted[end], sorted[begin]) == 0) {
            whole = whole && HoldsWholeKey(sorted[end].hintTail);
            ++end;
        }
        if (end - begin > 1 && !(whole && (m_fields.size() <= 1 || m_tiesInOrder)))
            SortRun(sorted, begin, end, kHintBytes);
    }
    entries = std::move(sorted);
}

namespace {
/// Bytes `offset` to `offset` + 8 of a text, padded with blanks, as a number that orders as they
/// compare.
uint64_t Chunk(std::string_view text, size_t offset) {
    uint64_t chunk = 0;
    for (size_t i = offset; i < offset + 8; ++i)
        chunk = chunk << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : ' ');
    return chunk;
}
} // namespace

void TRowOrder::SortRun(std::vector<Entry>& entries, size_t begin, size_t end, size_t offset) const {
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(end);
    // A run of one key throughout (the common case) is in order already.
    if (m_tiesInOrder) {
        // The rows come ordered by the later fields: only the first one sorts them.
        std::stable_sort(first, last, [this](const Entry& a, const Entry& b) {
            return CompareField(0, a.slot, b.slot) < 0;
        });
        return;
    }
    if (std::all_of(first + 1, last, [&](const Entry& e) { return Compare(first->slot, e.slot) == 0; }))
        return;
    const bool oneText = m_fields.size() == 1 && !m_fields[0].isDate &&
                         m_fields[0].kind == TSortKind::Natural && !m_fields[0].descending;
    if (!oneText || std::any_of(first, last, [&](const Entry& e) { return KeyAt(e.slot, 0).isNull; })) {
        std::stable_sort(first, last, KeyLess{this});
        return;
    }
    // The next bytes of the keys sorted as numbers, the runs that tie in them by the bytes after.
    struct Ranked {
        uint64_t chunk;
        uint32_t at;
    };
    std::vector<Ranked> ranked(end - begin);
    for (size_t i = 0; i < ranked.size(); ++i) {
        const TRowValue key = KeyAt(first[static_cast<std::ptrdiff_t>(i)].slot, 0);
        ranked[i] = Ranked{Chunk(key.text, offset), static_cast<uint32_t>(i)};
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.chunk != b.chunk ? a.chunk < b.chunk : a.at < b.at;
    });
    std::vector<Entry> run(first, last);
    for (size_t i = 0; i < ranked.size(); ++i)
        first[static_cast<std::ptrdiff_t>(i)] = run[ranked[i].at];
    for (size_t b = 0, e = 0; b < ranked.size(); b = e) {
        for (e = b + 1; e < ranked.size() && ranked[e].chunk == ranked[b].chunk;)
            ++e;
        if (e - b > 1)
            SortRun(entries, begin + b, begin + e, offset + 8);
    }
}

void ReleaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void PreferLargePages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the block: the advice covers pages, not bytes.
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

std::vector<int32_t> TRowOrder::Slots() const {
    std::vector<int32_t> slots;
    slots.reserve(m_order.size());
    m_order.ForEach([&](const Entry& entry) { slots.push_back(entry.slot); });
    return slots;
}

namespace {
/// The hint of a text that orders as its first bytes do, padded with blanks; `whole` when they
/// are the whole text.
void TextHint(std::string_view text, TSlotSequence::Entry& entry) {
    unsigned char start[kHintBytes];
    std::memset(start, ' ', sizeof start);
    if (!text.empty())
        std::memcpy(start, text.data(), std::min(text.size(), sizeof start));
    for (size_t i = 0; i < kHeadBytes; ++i)
        entry.hint = entry.hint << 8 | start[i];
    for (size_t i = kHeadBytes; i < kHintBytes; ++i)
        entry.hintTail = entry.hintTail << 8 | start[i];
    entry.hintTail <<= kFlagBits;
    if (DropTrailingBlanks(text).size() <= kHintBytes)
        entry.hintTail |= kWholeKey;
}

/// The folded form of a value (thread-local, for the time of one comparison).
std::string_view Folded(std::string_view text, std::string& buffer) {
    buffer.clear();
    AppendFolded(buffer, text);
    return buffer;
}

/// The classes of a Number key, in their order.
enum NumberClass { kNoValue = 0, kNumber = 1, kNoNumber = 2 };

NumberClass ClassOf(const TRowValue& v, double& number) {
    if (v.isNull || DropTrailingBlanks(v.text).empty())
        return kNoValue;
    return NumberInText(v.text, number) ? kNumber : kNoNumber;
}

/// A double's bits as a number that orders as the doubles do.
uint64_t OrderedBits(double d) {
    if (d == 0)
        d = 0; // -0 and 0 are one number
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}
} // namespace

TRowOrder::Entry TRowOrder::Placed(int32_t slot) const {
    if (m_fields.empty()) {
        Entry entry;
        entry.slot = slot;
        entry.hint = static_cast<uint32_t>(slot); // the order is the slots' own
        entry.hintTail = kWholeKey;
        return entry;
    }
    Entry entry = PlacedBy(m_fields[0], slot);
    if (m_fields[0].descending)
        Descend(entry);
    return entry;
}

TRowOrder::Entry TRowOrder::PlacedBy(const Field& field, int32_t slot) const {
    Entry entry;
    entry.slot = slot;
    const TRowValue key = m_rows.Live(slot) ? m_rows.Get(slot, field.index) : TRowValue{};
    if (key.isNull && !field.isDate && field.kind == TSortKind::Text) {
        TextHint({}, entry); // as empty as an empty text
    } else if (key.isNull) {
        if (field.kind == TSortKind::Number)
            entry.hintTail = kWholeKey;
    } else if (field.isDate) {
        entry.hint = DateHint(key.days);
        entry.hintTail = kWholeKey;
    } else if (field.kind == TSortKind::Natural) {
        TextHint(key.text, entry);
    } else if (field.kind == TSortKind::Text) {
        thread_local std::string buffer;
        TextHint(Folded(DropTrailingBlanks(key.text), buffer), entry);
    } else {
        // Class in the top two bits; a number's ordered bits after it, their last two in the tail; a
        // text's first folded bytes.
        double number = 0;
        const NumberClass cls = ClassOf(key, number);
        entry.hint = static_cast<uint64_t>(cls) << 62;
        if (cls == kNoValue) {
            entry.hintTail = kWholeKey;
        } else if (cls == kNumber) {
            const uint64_t bits = OrderedBits(number);
            entry.hint |= bits >> 2;
            entry.hintTail = static_cast<uint32_t>(bits & 3) << kFlagBits | kWholeKey;
        } else {
            thread_local std::string buffer;
            Entry text;
            TextHint(Folded(DropTrailingBlanks(key.text), buffer), text);
            // Seven bytes in the hint, three in the tail; whole when the text is no longer.
            entry.hint |= text.hint >> 8;
            entry.hintTail = (static_cast<uint32_t>(text.hint & 0xFF) << 16 | TailBytes(text.hintTail) >> 8)
                             << kFlagBits;
            if (buffer.size() <= kHintBytes - 1)
                entry.hintTail |= kWholeKey;
        }
    }
    return entry;
}

void TRowOrder::Restamp() {
    // Every reordering ends here.
    DropKeptSlots();
    m_stamps.assign(m_rows.Size(), UINT32_MAX);
    m_nextStamp = 0;
    m_order.ForEach([&](const Entry& entry) { m_stamps[static_cast<size_t>(entry.slot)] = m_nextStamp++; });
}

bool TRowOrder::KeyLess::operator()(const Entry& a, const Entry& b) const {
    if (const int r = CompareHints(a, b))
        return r < 0;
    // Equal whole keys are equal, unless further index fields tell them apart.
    if (HoldsWholeKey(a.hintTail) && HoldsWholeKey(b.hintTail) && order->m_fields.size() <= 1)
        return false;
    return order->Compare(a.slot, b.slot) < 0;
}

bool TRowOrder::EntryLess::operator()(const Entry& a, const Entry& b) const {
    if (const int r = CompareHints(a, b))
        return r < 0;
    // Hints that hold whole keys of the only field are the keys: equal here.
    if (!HoldsWholeKey(a.hintTail) || !HoldsWholeKey(b.hintTail) || order->m_fields.size() > 1)
        if (const int r = order->Compare(a.slot, b.slot))
            return r < 0;
    return order->StampOf(a.slot) < order->StampOf(b.slot);
}

// Without index fields the order is the slot order, which is the provider's.
int TRowOrder::Compare(int32_t a, int32_t b) const {
    if (m_fields.empty())
        return a < b ? -1 : a > b ? 1 : 0;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (int r = CompareField(i, a, b))
            return r;
    return 0;
}

int TRowOrder::CompareField(size_t i, int32_t a, int32_t b) const {
    return CompareBy(m_fields[i], a, b);
}

int TRowOrder::CompareBy(const Field& field, int32_t a, int32_t b) const {
    const TRowValue va = m_rows.Live(a) ? m_rows.Get(a, field.index) : TRowValue{};
    const TRowValue vb = m_rows.Live(b) ? m_rows.Get(b, field.index) : TRowValue{};
    int r = 0;
    if (field.isDate || field.kind == TSortKind::Natural) {
        r = CompareRowValues(field.isDate, va, vb);
    } else {
        thread_local std::string bufferA, bufferB;
        double na = 0, nb = 0;
        NumberClass ca = kNoNumber, cb = kNoNumber;
        if (field.kind == TSortKind::Number) {
            ca = ClassOf(va, na);
            cb = ClassOf(vb, nb);
        }
        if (ca != cb)
            r = ca < cb ? -1 : 1;
        else if (ca == kNumber)
            r = na < nb ? -1 : na > nb ? 1 : 0;
        else if (ca == kNoNumber)
            r = ComparePadded(Folded(DropTrailingBlanks(va.text), bufferA),
                              Folded(DropTrailingBlanks(vb.text), bufferB));
    }
    return field.descending ? -r : r;
}

int TRowOrder::Find(const TSlotSequence& seq, int32_t slot) const {
    const size_t pos = seq.LowerBound(Placed(slot), Less());
    return pos < seq.size() && seq.At(pos).slot == slot ? static_cast<int>(pos) : -1;
}

size_t TRowOrder::PlaceIn(const TSlotSequence& seq, const Entry& entry) const {
    return seq.UpperBound(entry, Less());
}

size_t TRowOrder::Insert(int32_t slot) {
    DropBase();
    DropKeptSlots();
    // Kept keys follow the row's new values.
    for (KeyColumn& keys : m_keys) {
        if (keys.hints.size() < m_rows.Size()) {
            keys.hints.resize(m_rows.Size());
            keys.tails.resize(m_rows.Size());
        }
        const Entry entry = PlacedBy(keys.field, slot);
        keys.hints[static_cast<size_t>(slot)] = entry.hint;
        keys.tails[static_cast<size_t>(slot)] = entry.hintTail;
    }
    if (m_nextStamp == UINT32_MAX)
        Restamp();
    if (m_stamps.size() < m_rows.Size())
        m_stamps.resize(m_rows.Size(), UINT32_MAX);
    // The latest turn: after every row with an equal key.
    m_stamps[static_cast<size_t>(slot)] = m_nextStamp++;
    const Entry entry = Placed(slot);
    const size_t at = PlaceIn(m_order, entry);
    m_order.Insert(at, entry);
    return at;
}

bool TRowOrder::Remove(int32_t slot) {
    const int pos = Find(m_order, slot);
    if (pos < 0)
        return false;
    DropBase();
    DropKeptSlots();
    m_order.Erase(static_cast<size_t>(pos));
    return true;
}

void TRowOrder::Clear() {
    // Assigned afresh (not cleared) so a closed dataset gives its memory back.
    m_order.Clear();
    m_stamps = std::vector<uint32_t>();
    m_nextStamp = 0;
    m_baseKept = false;
    m_base = std::vector<Entry>();
    m_baseFields.clear();
    m_keys = std::vector<KeyColumn>();
    DropKeptSlots();
}

const std::vector<int32_t>& TRowOrder::KeptSlots() {
    if (!m_slotsKept) {
        m_keptSlots = Slots();
        m_slotsKept = true;
    }
    return m_keptSlots;
}

const std::vector<int32_t>& TRowOrder::KeptPositions() {
    const std::vector<int32_t>& slots = KeptSlots();
    if (m_keptPositions.empty() && !slots.empty()) {
        m_keptPositions.assign(m_rows.Size(), -1);
        for (size_t i = 0; i < slots.size(); ++i)
            m_keptPositions[static_cast<size_t>(slots[i])] = static_cast<int32_t>(i);
    }
    return m_keptPositions;
}

void TRowOrder::DropBase() {
    // While the order is the base itself, a change keeps it so.
    if (m_baseKept && m_fields != m_baseFields) {
        m_baseKept = false;
        m_base = std::vector<Entry>();
    }
}

void TRowOrder::KeepBase() {
    m_baseFields = m_fields;
    m_base = std::vector<Entry>();
    m_baseKept = true;
}

void TRowOrder::RestoreBase() {
    if (!m_baseKept || m_fields == m_baseFields)
        return;
    m_order.Assign(m_base);
    m_fields = m_baseFields;
    m_tiesInOrder = false;
    m_base = std::vector<Entry>();
    Restamp();
}

const TRowOrder::KeyColumn& TRowOrder::KeysOf(const Field& field) {
    for (const KeyColumn& keys : m_keys)
        if (keys.field == field)
            return keys;
    KeyColumn keys;
    keys.field = field;
    keys.hints.resize(m_rows.Size());
    keys.tails.resize(m_rows.Size());
    for (size_t slot = 0; slot < m_rows.Size(); ++slot) {
        const Entry entry = PlacedBy(field, static_cast<int32_t>(slot));
        keys.hints[slot] = entry.hint;
        keys.tails[slot] = entry.hintTail;
    }
    m_keys.push_back(std::move(keys));
    return m_keys.back();
}

namespace {
constexpr int kKeyBytes = 11;
/// Byte `b` of a hint, counted from its last: the tail's three, then the hint's eight.
inline unsigned KeyByte(const TSlotSequence::Entry& e, int b) {
    return b < 3 ? (e.hintTail >> (kFlagBits + 8 * b)) & 0xFF : (e.hint >> (8 * (b - 3))) & 0xFF;
}
using KeyByteCounts = std::array<std::array<uint32_t, 256>, kKeyBytes>;

/// Sorts by the hints' bytes, one byte at a time from the last, given how often each byte value
/// occurs: stable, so equal keys keep their order, and a byte that every hint shares (the low
/// bytes of most numbers) costs no pass.
void SortByKeyBytes(std::vector<TSlotSequence::Entry>& entries, KeyByteCounts& counts) {
    const size_t n = entries.size();
    if (n < 2)
        return;
    std::vector<TSlotSequence::Entry> scratch;
    for (int b = 0; b < kKeyBytes; ++b) {
        std::array<uint32_t, 256>& count = counts[static_cast<size_t>(b)];
        if (count[KeyByte(entries[0], b)] == n)
            continue;
        if (scratch.empty())
            scratch.resize(n);
        uint32_t sum = 0;
        for (uint32_t& c : count)
            sum += std::exchange(c, sum);
        for (const TSlotSequence::Entry& e : entries)
            scratch[count[KeyByte(e, b)]++] = e;
        entries.swap(scratch);
    }
}
} // namespace

void TRowOrder::SortOnBase(const Field& field) {
    if (!m_baseKept)
        return;
    if (m_fields == m_baseFields) {
        // The order is the base: a copy of it stays for the next change of ordering.
        m_base.clear();
        m_base.reserve(m_order.size());
        m_order.ForEach([&](const Entry& entry) { m_base.push_back(entry); });
    }
    Field ascending = field;
    ascending.descending = false;
    const KeyColumn& keys = KeysOf(ascending);
    // The kept keys of the base rows in the base order: a stable sort of them as plain numbers
    // keeps rows with equal keys in it.
    const uint64_t flip = field.descending ? ~uint64_t{0} : 0;
    const uint32_t tailFlip = field.descending ? 0xFFFFFFu << kFlagBits : 0;
    std::vector<Entry> sorted(m_base.size());
    KeyByteCounts counts{};
    bool whole = true;
    for (size_t i = 0; i < m_base.size(); ++i) {
        const int32_t slot = m_base[i].slot;
        const Entry e{keys.hints[static_cast<size_t>(slot)] ^ flip,
                      keys.tails[static_cast<size_t>(slot)] ^ tailFlip, slot};
        whole = whole && HoldsWholeKey(e.hintTail);
        for (int b = 0; b < kKeyBytes; ++b)
            ++counts[static_cast<size_t>(b)][KeyByte(e, b)];
        sorted[i] = e;
    }
    SortByKeyBytes(sorted, counts);

    m_fields.clear();
    m_fields.push_back(field);
    m_fields.insert(m_fields.end(), m_baseFields.begin(), m_baseFields.end());
    m_tiesInOrder = m_fields.size() > 1;
    // Equal hints that do not hold the whole keys: the keys themselves order them, equal ones
    // staying in the base order.
    for (size_t begin = 0, end = 0; !whole && begin < sorted.size(); begin = end) {
        end = begin + 1;
        bool runWhole = HoldsWholeKey(sorted[begin].hintTail);
        while (end < sorted.size() && CompareHints(sorted[end], sorted[begin]) == 0) {
            runWhole = runWhole && HoldsWholeKey(sorted[end].hintTail);
            ++end;
        }
        if (end - begin > 1 && !runWhole)
            std::stable_sort(
                sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                sorted.begin() + static_cast<std::ptrdiff_t>(end),
                [this](const Entry& a, const Entry& b) { return CompareField(0, a.slot, b.slot) < 0; });
    }
    m_order.Assign(sorted);
    Restamp();
}
