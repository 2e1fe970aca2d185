#include "platform/db/ClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSource.h"
#include "platform/db/SlotSequence.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

// One value as it is stored or handed over: text bytes, or the day number of a date field.
struct Value {
    bool isNull = true;
    std::string_view text;
    int32_t days = 0;
};

// Row encoding: per field, a varint of (byte length + 1), 0 meaning NULL, then the bytes; a date
// is 4 bytes of its day number. Pad blanks are never stored, so a row costs about its text.
size_t VarintSize(size_t v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

unsigned char* PutVarint(unsigned char* p, size_t v) {
    for (; v >= 0x80; v >>= 7)
        *p++ = static_cast<unsigned char>(v | 0x80);
    *p++ = static_cast<unsigned char>(v);
    return p;
}

const unsigned char* GetVarint(const unsigned char* p, size_t& v) {
    v = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        v |= static_cast<size_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return p;
    }
}

const unsigned char* ReadValue(const unsigned char* p, bool isDate, Value& out) {
    size_t v;
    p = GetVarint(p, v);
    out = Value{};
    if (v == 0)
        return p;
    out.isNull = false;
    if (isDate)
        std::memcpy(&out.days, p, sizeof out.days);
    else
        out.text = std::string_view(reinterpret_cast<const char*>(p), v - 1);
    return p + (v - 1);
}

Value ValueAt(const unsigned char* row, const TField* field) {
    const unsigned char* p = row;
    for (int i = field->Index(); i > 0; --i) {
        size_t v;
        p = GetVarint(p, v);
        if (v)
            p += v - 1;
    }
    Value out;
    ReadValue(p, field->DataType() == TFieldType::ftDate, out);
    return out;
}

std::string_view DropTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Compares as if the shorter text were padded with blanks, as fixed-width columns compare.
int ComparePadded(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (int r = n ? std::memcmp(a.data(), b.data(), n) : 0)
        return r < 0 ? -1 : 1;
    const bool aLonger = a.size() > b.size();
    std::string_view rest = aLonger ? a.substr(n) : b.substr(n);
    for (unsigned char c : rest)
        if (c != ' ')
            return (c > ' ') == aLonger ? 1 : -1;
    return 0;
}

// NULL sorts before every value.
int CompareValues(TFieldType type, const Value& a, const Value& b) {
    if (a.isNull || b.isNull)
        return static_cast<int>(b.isNull) - static_cast<int>(a.isNull);
    if (type == TFieldType::ftDate)
        return a.days < b.days ? -1 : a.days > b.days ? 1 : 0;
    return ComparePadded(a.text, b.text);
}

// "YYYY-MM-DD" into `out` (11 bytes).
void FormatDate(int32_t days, char* out) {
    int y, m, d;
    DecodeDate(days, y, m, d);
    // Written by hand: a date field's years are 1..9999, and digits need no locale.
    auto put = [](char* p, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            p[i] = static_cast<char>('0' + value % 10);
    };
    put(out, std::clamp(y, 0, 9999), 4);
    out[4] = '-';
    put(out + 5, m, 2);
    out[7] = '-';
    put(out + 8, d, 2);
    out[10] = '\0';
}

bool ParseDate(std::string_view text, int32_t& days) {
    std::string s = Trim(text);
    int y, m, d;
    char tail;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    days = static_cast<int32_t>(EncodeDate(y, m, d));
    int y2, m2, d2;
    DecodeDate(days, y2, m2, d2);
    return y2 == y && m2 == m && d2 == d;
}

TColumnKind KindOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftDate:
        return TColumnKind::ckDate;
    case TFieldType::ftMemo:
        return TColumnKind::ckTextBlob;
    case TFieldType::ftString:
        break;
    }
    return TColumnKind::ckText;
}

const char* KindName(TColumnKind kind) {
    switch (kind) {
    case TColumnKind::ckText:
        return "String";
    case TColumnKind::ckDate:
        return "Date";
    case TColumnKind::ckTextBlob:
        return "Memo";
    case TColumnKind::ckOther:
        break;
    }
    return "Unknown";
}

bool IsEditing(TDataSetState s) {
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

struct TClientDataSet::Row {
    std::unique_ptr<unsigned char[]> bytes; ///< nullptr once the row is deleted
};

struct TClientDataSet::Impl {
    struct BufferValue {
        bool isNull = true;
        std::string text;
        int32_t days = 0;
    };
    struct LogEntry {
        int32_t slot;
        TUpdateKind kind;
        Row old; ///< last applied values (modify, delete)
    };

    explicit Impl(TClientDataSet& owner) : ds(owner) {}

    TClientDataSet& ds;
    // A row's slot is its position here: the provider's order, then appended rows. Slots are
    // never reused, so a refused deletion can bring its row back under the same slot.
    std::vector<Row> rows;
    TSlotSequence order; ///< live slots in index order
    /// The slots of `order` that pass the filter while one applies; without one, the visible rows
    /// are `order` itself, so that adding or deleting a row changes one sequence, not two.
    TSlotSequence filteredRows;
    int cur = -1; ///< current position in Visible()

    bool Filtering() const { return ds.m_filtered && filterField; }
    const TSlotSequence& Visible() const { return Filtering() ? filteredRows : order; }

    std::vector<const TField*> indexFields;
    const TField* filterField = nullptr; ///< nullptr: every row passes
    std::string filterValue;             ///< without trailing blanks

    std::vector<BufferValue> buffer;
    int32_t editSlot = -1;

    std::vector<LogEntry> log;
    std::unordered_map<int32_t, size_t> logOf; ///< slot -> position in `log`

    std::vector<int> columnOf; ///< per field, its column in the packet being read
    bool bound = false;
    /// The fields as the provider sees them, made when the dataset opens: fields change only
    /// while it is closed, and an apply should not rebuild them every time.
    std::vector<TDeltaField> deltaFields;

    // The filter field's value of every slot as a small number kept in step with the rows, so that
    // refiltering reads one small array instead of every row (rows lie all over the heap).
    const TField* codedField = nullptr;
    std::vector<uint32_t> codes; ///< per slot; 0: NULL
    std::unordered_map<std::string, uint32_t> codeOf;
    uint32_t filterCode = 0;

    uint32_t Intern(std::string text) {
        return codeOf.try_emplace(std::move(text), static_cast<uint32_t>(codeOf.size() + 1)).first->second;
    }

    uint32_t CodeOf(int32_t slot) {
        if (!rows[static_cast<size_t>(slot)].bytes)
            return 0;
        const Value v = Get(slot, codedField);
        if (v.isNull)
            return 0;
        if (codedField->DataType() == TFieldType::ftDate) {
            char text[11];
            FormatDate(v.days, text);
            return Intern(text);
        }
        return Intern(std::string(DropTrailingBlanks(v.text)));
    }

    /// After rows[slot] changed.
    void Recode(int32_t slot) {
        if (!codedField)
            return;
        codes.resize(rows.size());
        codes[static_cast<size_t>(slot)] = CodeOf(slot);
    }

    void PrepareCodes() {
        if (codedField != filterField) {
            codedField = filterField;
            codeOf.clear();
            codes.assign(rows.size(), 0);
            for (size_t slot = 0; slot < rows.size(); ++slot)
                codes[slot] = CodeOf(static_cast<int32_t>(slot));
        }
        filterCode = Intern(filterValue);
    }

    // The index fields' values of every slot, copied out of the rows into one block when the
    // order is built: rows lie all over the heap, and comparing inside them would miss the cache
    // at nearly every step of a sort or of the search for a row's place. A row stored later
    // points at its own bytes.
    struct Key {
        static constexpr uint32_t kNull = UINT32_MAX;
        const char* text = nullptr;
        uint32_t size = kNull;
        int32_t days = 0;
        Value AsValue() const {
            return size == kNull ? Value{} : Value{false, std::string_view(text, size), days};
        }
    };
    std::vector<Key> keys; ///< [slot * indexFields.size() + i]
    std::vector<char> keyBlock;

    static Key KeyOf(const Value& v) {
        return v.isNull ? Key{} : Key{v.text.data(), static_cast<uint32_t>(v.text.size()), v.days};
    }

    /// After rows[slot] changed (or went).
    void Rekey(int32_t slot) {
        const size_t n = indexFields.size();
        if (n == 0)
            return;
        keys.resize(rows.size() * n);
        for (size_t i = 0; i < n; ++i)
            keys[static_cast<size_t>(slot) * n + i] =
                rows[static_cast<size_t>(slot)].bytes ? KeyOf(Get(slot, indexFields[i])) : Key{};
    }

    void BuildKeys() {
        const size_t n = indexFields.size();
        keys.assign(rows.size() * n, Key{});
        size_t bytes = 0;
        // Read in slot order, the order the rows lie in memory.
        for (size_t slot = 0; slot < rows.size(); ++slot)
            if (rows[slot].bytes)
                for (size_t i = 0; i < n; ++i) {
                    const Value v = Get(static_cast<int32_t>(slot), indexFields[i]);
                    keys[slot * n + i] = KeyOf(v);
                    bytes += v.text.size();
                }
        std::vector<char> block(std::max<size_t>(bytes, 1));
        size_t at = 0;
        for (Key& key : keys) {
            if (key.size == 0)
                key.text = nullptr;
            if (key.size == Key::kNull || key.size == 0)
                continue;
            std::memcpy(block.data() + at, key.text, key.size);
            key.text = block.data() + at;
            at += key.size;
        }
        keyBlock = std::move(block);
    }

    /// Orders `slots` into `order` by the index fields; rows with equal keys keep the order they
    /// have in `slots`.
    void SortOrder(const std::vector<int32_t>& slots) {
        BuildKeys();
        std::vector<TSlotSequence::Entry> entries;
        entries.reserve(slots.size());
        for (int32_t slot : slots)
            entries.push_back(Placed(slot));
        std::stable_sort(entries.begin(), entries.end(), EntryLess());
        order.Assign(entries);
    }

    /// How `slot` is kept in `order`: its sort hint is the first 11 bytes of its first index
    /// field's value, ordered as the values are (NULL first, texts as if padded with blanks), so
    /// that only equal hints of longer keys need the keys themselves.
    static constexpr uint32_t kWhole = 1; ///< in hint2's lowest byte: the hint holds the whole key

    TSlotSequence::Entry Placed(int32_t slot) const {
        TSlotSequence::Entry entry;
        entry.slot = slot;
        if (indexFields.empty()) {
            entry.hint = static_cast<uint32_t>(slot); // the order is the slots' own
            entry.hint2 = kWhole;
            return entry;
        }
        const Key& key = keys[static_cast<size_t>(slot) * indexFields.size()];
        if (key.size == Key::kNull)
            return entry;
        if (indexFields[0]->DataType() == TFieldType::ftDate) {
            entry.hint = static_cast<uint64_t>(static_cast<int64_t>(key.days) - INT32_MIN) + 1;
            entry.hint2 = kWhole;
            return entry;
        }
        unsigned char start[11];
        std::memset(start, ' ', sizeof start);
        if (key.size)
            std::memcpy(start, key.text, std::min<size_t>(key.size, sizeof start));
        for (size_t i = 0; i < 8; ++i)
            entry.hint = entry.hint << 8 | start[i];
        for (size_t i = 8; i < sizeof start; ++i)
            entry.hint2 = entry.hint2 << 8 | start[i];
        entry.hint2 <<= 8;
        if (DropTrailingBlanks(std::string_view(key.text, key.size)).size() <= sizeof start)
            entry.hint2 |= kWhole;
        return entry;
    }

    struct EntryOrder {
        const Impl* d;
        bool operator()(const TSlotSequence::Entry& a, const TSlotSequence::Entry& b) const {
            if (a.hint != b.hint)
                return a.hint < b.hint;
            if (a.hint2 >> 8 != b.hint2 >> 8)
                return a.hint2 >> 8 < b.hint2 >> 8;
            // Equal whole keys are equal, unless further index fields tell them apart.
            if (a.hint2 & b.hint2 & kWhole && d->indexFields.size() <= 1)
                return false;
            return d->Less(a.slot, b.slot);
        }
    };
    EntryOrder EntryLess() const { return EntryOrder{this}; }

    void Clear() {
        // Assigned afresh (not cleared) so a closed dataset gives its memory back.
        rows = std::vector<Row>();
        order.Clear();
        filteredRows.Clear();
        cur = -1;
        log = std::vector<LogEntry>();
        logOf = std::unordered_map<int32_t, size_t>();
        editSlot = -1;
        codedField = nullptr;
        codes = std::vector<uint32_t>();
        codeOf = std::unordered_map<std::string, uint32_t>();
        keys = std::vector<Key>();
        keyBlock = std::vector<char>();
        deltaFields = std::vector<TDeltaField>();
    }

    int Count() const { return static_cast<int>(Visible().size()); }

    Value Get(int32_t slot, const TField* f) const {
        return ValueAt(rows[static_cast<size_t>(slot)].bytes.get(), f);
    }

    Value FromBuffer(const TField* f) const {
        const BufferValue& b = buffer[static_cast<size_t>(f->Index())];
        return Value{b.isNull, b.text, b.days};
    }

    Value Current(const TField* f) const {
        if (IsEditing(ds.m_state))
            return FromBuffer(f);
        if (cur >= 0)
            return Get(Visible()[static_cast<size_t>(cur)], f);
        return Value{};
    }

    template <class GetValue> Row Encode(GetValue get) const {
        const auto& fields = ds.m_fields;
        size_t size = 0;
        for (const auto& f : fields) {
            const Value v = get(f.get());
            if (v.isNull)
                size += 1;
            else if (f->DataType() == TFieldType::ftDate)
                size += 1 + sizeof(int32_t);
            else
                size += VarintSize(v.text.size() + 1) + v.text.size();
        }
        Row row{std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(size, 1))};
        unsigned char* p = row.bytes.get();
        for (const auto& f : fields) {
            const Value v = get(f.get());
            if (v.isNull) {
                *p++ = 0;
            } else if (f->DataType() == TFieldType::ftDate) {
                p = PutVarint(p, sizeof(int32_t) + 1);
                std::memcpy(p, &v.days, sizeof v.days);
                p += sizeof v.days;
            } else {
                p = PutVarint(p, v.text.size() + 1);
                if (!v.text.empty())
                    std::memcpy(p, v.text.data(), v.text.size());
                p += v.text.size();
            }
        }
        return row;
    }

    Row EncodeBuffer() const {
        return Encode([&](const TField* f) { return FromBuffer(f); });
    }

    void LoadBuffer(int32_t slot) {
        buffer.resize(ds.m_fields.size());
        for (const auto& f : ds.m_fields) {
            const Value v = Get(slot, f.get());
            BufferValue& b = buffer[static_cast<size_t>(f->Index())];
            b.isNull = v.isNull;
            b.text.assign(v.text);
            b.days = v.days;
        }
    }

    void ClearBuffer() {
        buffer.resize(ds.m_fields.size());
        for (BufferValue& b : buffer) {
            b.isNull = true;
            b.text.clear();
            b.days = 0;
        }
    }

    std::vector<TColumnValue> ColumnValues(const unsigned char* row) const {
        std::vector<TColumnValue> out;
        out.reserve(ds.m_fields.size());
        const unsigned char* p = row;
        for (const auto& f : ds.m_fields) {
            Value v;
            p = ReadValue(p, f->DataType() == TFieldType::ftDate, v);
            out.push_back(TColumnValue{v.isNull, v.text, v.days});
        }
        return out;
    }

    // --- reading a packet --------------------------------------------------------------------

    void Bind(const std::vector<TColumnInfo>& columns) {
        columnOf.assign(ds.m_fields.size(), -1);
        for (const auto& f : ds.m_fields) {
            auto it = std::find_if(columns.begin(), columns.end(),
                                   [&](const TColumnInfo& c) { return SameText(c.Name, f->FieldName); });
            if (it == columns.end())
                ds.DatabaseError("Field '" + f->FieldName + "' not found");
            const TColumnKind expected = KindOf(f->DataType());
            if (it->Kind != expected)
                ds.DatabaseError("Type mismatch for field '" + f->FieldName +
                                 "', expecting: " + KindName(expected) + " actual: " + KindName(it->Kind));
            columnOf[static_cast<size_t>(f->Index())] = static_cast<int>(it - columns.begin());
        }
        bound = true;
    }

    void AddPacketRow(const TColumnValue* values) {
        if (!bound)
            ds.DatabaseError("Missing data provider or data packet");
        rows.push_back(Encode([&](const TField* f) {
            const TColumnValue& c = values[columnOf[static_cast<size_t>(f->Index())]];
            Value v{c.IsNull, c.Text, c.Days};
            if (f->DataType() == TFieldType::ftString)
                v.text = DropTrailingBlanks(v.text);
            return v;
        }));
    }

    // --- order and filter --------------------------------------------------------------------

    // Without index fields the order is the slot order, which is the provider's.
    int Compare(int32_t a, int32_t b) const {
        if (indexFields.empty())
            return a < b ? -1 : a > b ? 1 : 0;
        const size_t n = indexFields.size();
        for (size_t i = 0; i < n; ++i)
            if (int r =
                    CompareValues(indexFields[i]->DataType(), keys[static_cast<size_t>(a) * n + i].AsValue(),
                                  keys[static_cast<size_t>(b) * n + i].AsValue()))
                return r;
        return 0;
    }

    bool Less(int32_t a, int32_t b) const { return Compare(a, b) < 0; }

    /// Position of `slot` in a sequence kept in index order, found by its current key; -1 if absent.
    int Find(const TSlotSequence& v, int32_t slot) const {
        const TSlotSequence::Entry entry = Placed(slot);
        const auto less = EntryLess();
        for (size_t pos = v.LowerBound(entry, less); pos < v.size(); ++pos) {
            const TSlotSequence::Entry& at = v.At(pos);
            if (at.slot == slot)
                return static_cast<int>(pos);
            if (less(entry, at))
                break;
        }
        return -1;
    }

    bool Passes(int32_t slot) const {
        if (!ds.m_filtered || !filterField)
            return true;
        if (codedField == filterField)
            return codes[static_cast<size_t>(slot)] == filterCode;
        const Value v = Get(slot, filterField);
        if (v.isNull)
            return false;
        if (filterField->DataType() == TFieldType::ftDate) {
            char text[11];
            FormatDate(v.days, text);
            return filterValue == text;
        }
        return DropTrailingBlanks(v.text) == filterValue;
    }

    void RebuildVisible() {
        filteredRows.Clear();
        if (!Filtering())
            return;
        PrepareCodes();
        filteredRows.AssignIf(order,
                              [this](const TSlotSequence::Entry& entry) { return Passes(entry.slot); });
    }

    /// Takes a live row out of the order and the visible rows (its key must still be the one it
    /// was placed by).
    void Unplace(int32_t slot) {
        const int o = Find(order, slot);
        if (o >= 0)
            order.Erase(static_cast<size_t>(o));
        if (!Filtering())
            return;
        const int v = Find(filteredRows, slot);
        if (v >= 0)
            filteredRows.Erase(static_cast<size_t>(v));
    }

    /// Puts a live row into the order, and among the visible rows when it passes the filter.
    /// Returns its visible position, or -1 with `nearest` the position it would have had.
    int Place(int32_t slot, size_t& nearest) {
        const TSlotSequence::Entry entry = Placed(slot);
        const size_t at = order.UpperBound(entry, EntryLess());
        order.Insert(at, entry);
        if (!Filtering()) {
            nearest = at;
            return static_cast<int>(at);
        }
        nearest = filteredRows.UpperBound(entry, EntryLess());
        if (!Passes(slot))
            return -1;
        filteredRows.Insert(nearest, entry);
        return static_cast<int>(nearest);
    }

    std::vector<const TField*> ParseIndex(const std::string& names) const {
        std::vector<const TField*> fields;
        size_t start = 0;
        while (start <= names.size()) {
            size_t end = names.find(';', start);
            if (end == std::string::npos)
                end = names.size();
            std::string name = Trim(std::string_view(names).substr(start, end - start));
            if (!name.empty())
                fields.push_back(ds.FieldByName(name));
            start = end + 1;
        }
        return fields;
    }

    /// Parses  Field = 'text'  (or blanks only); raises on anything else.
    void ParseFilter(const std::string& text, const TField*& field, std::string& value) const {
        auto bad = [&] { ds.DatabaseError("Invalid filter expression: " + text); };
        auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        size_t i = 0;
        const size_t n = text.size();
        auto skipBlanks = [&] {
            while (i < n && isBlank(text[i]))
                ++i;
        };
        skipBlanks();
        if (i == n) {
            field = nullptr;
            value.clear();
            return;
        }
        std::string name;
        if (text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos)
                bad();
            name = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const size_t start = i;
            while (i < n &&
                   (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '$'))
                ++i;
            name = text.substr(start, i - start);
        }
        if (name.empty())
            bad();
        skipBlanks();
        if (i == n || text[i] != '=')
            bad();
        ++i;
        skipBlanks();
        if (i == n || text[i] != '\'')
            bad();
        ++i;
        std::string literal;
        for (;;) {
            if (i == n)
                bad();
            if (text[i] == '\'') {
                if (i + 1 < n && text[i + 1] == '\'') {
                    literal += '\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            literal += text[i++];
        }
        skipBlanks();
        if (i != n)
            bad();
        field = ds.FieldByName(name);
        value.assign(DropTrailingBlanks(literal));
    }

    // --- cursor ------------------------------------------------------------------------------

    /// Moves the cursor; bound controls hear of it only when something changed.
    void MoveTo(int pos, bool bof, bool eof) {
        if (Visible().empty()) {
            pos = -1;
            bof = eof = true;
        }
        if (pos == cur && bof == ds.m_bof && eof == ds.m_eof)
            return;
        cur = pos;
        ds.m_bof = bof;
        ds.m_eof = eof;
        ds.NotifyScrolled();
    }

    /// After a change of the visible rows: the cursor on `pos` (clamped), no crack flags.
    void Settle(int pos) {
        const int n = Count();
        cur = n == 0 ? -1 : std::clamp(pos, 0, n - 1);
        ds.m_bof = ds.m_eof = n == 0;
    }

    /// After a refilter: the first visible row is current, as after First.
    void ToFirst() {
        cur = Visible().empty() ? -1 : 0;
        ds.m_bof = true;
        ds.m_eof = Visible().empty();
    }

    /// After a change of the visible rows, the row that was current stays so when it still shows.
    void SettleOn(int32_t slot, int fallback) {
        if (slot >= 0 && rows[static_cast<size_t>(slot)].bytes) {
            const int pos = Find(Visible(), slot);
            if (pos >= 0) {
                Settle(pos);
                return;
            }
        }
        Settle(fallback);
    }

    int32_t CurrentSlot() const { return cur >= 0 ? Visible()[static_cast<size_t>(cur)] : -1; }

    // --- change log ----------------------------------------------------------------------------

    LogEntry* EntryOf(int32_t slot) {
        auto it = logOf.find(slot);
        return it == logOf.end() ? nullptr : &log[it->second];
    }

    void AddEntry(int32_t slot, TUpdateKind kind, Row old) {
        logOf[slot] = log.size();
        log.push_back(LogEntry{slot, kind, std::move(old)});
    }

    void EraseEntry(int32_t slot) {
        auto it = logOf.find(slot);
        const size_t pos = it->second;
        logOf.erase(it);
        log.erase(log.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto& [s, p] : logOf)
            if (p > pos)
                --p;
    }

    /// Stores the edit buffer as its row, logs the change and places the row in the order.
    void PostRecord() {
        const bool inserting = ds.m_state == TDataSetState::dsInsert;
        if (!inserting && !ds.m_modified) {
            ds.m_state = TDataSetState::dsBrowse;
            ds.NotifyEditingChanged();
            return;
        }
        Row row = EncodeBuffer();
        int32_t slot;
        int oldPos = -1;
        if (inserting) {
            slot = static_cast<int32_t>(rows.size());
            rows.push_back(std::move(row));
            AddEntry(slot, TUpdateKind::ukInsert, Row{});
        } else {
            slot = editSlot;
            oldPos = cur;
            Unplace(slot);
            Row old = std::exchange(rows[static_cast<size_t>(slot)], std::move(row));
            // The log keeps the values the database holds: the first ones of a modified row,
            // none for a row it has not seen yet.
            if (!EntryOf(slot))
                AddEntry(slot, TUpdateKind::ukModify, std::move(old));
        }
        Recode(slot);
        Rekey(slot);
        size_t nearest;
        const int pos = Place(slot, nearest);
        Settle(pos >= 0 ? pos : static_cast<int>(nearest));
        editSlot = -1;
        ds.m_state = TDataSetState::dsBrowse;
        ds.m_modified = false;
        ds.NotifyEditingChanged();
        if (inserting || pos < 0 || pos != oldPos)
            ds.NotifyDataSetChanged();
        else
            ds.NotifyRecordChanged(nullptr);
    }
};

// ---------------------------------------------------------------------------------------------

TClientDataSet::TClientDataSet() : m_impl(std::make_unique<Impl>(*this)) {}

TClientDataSet::~TClientDataSet() {
    try {
        Close();
    } catch (...) {
        // A bound control failing at tear-down must not stop it.
    }
    for (TDataSource* source : m_sources)
        source->m_dataSet = nullptr;
}

void TClientDataSet::DatabaseError(const std::string& message) const {
    throw EDatabaseError(Name.empty() ? message : Name + ": " + message);
}

void TClientDataSet::CheckActive() const {
    if (!Active())
        DatabaseError("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::AddFieldImpl(std::unique_ptr<TField> field) {
    if (Active())
        DatabaseError("Cannot perform this operation on an open dataset");
    field->m_dataSet = this;
    field->m_index = FieldCount();
    if (field->DisplayLabel.empty())
        field->DisplayLabel = field->FieldName;
    m_fields.push_back(std::move(field));
}

TField* TClientDataSet::FindField(std::string_view name) const {
    for (const auto& f : m_fields)
        if (SameText(f->FieldName, name))
            return f.get();
    return nullptr;
}

TField* TClientDataSet::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f)
        DatabaseError("Field '" + std::string(name) + "' not found");
    return f;
}

// --- state ------------------------------------------------------------------------------------

namespace {
class PacketReader : public TPacketSink {
public:
    explicit PacketReader(TClientDataSet::Impl& impl) : m_impl(impl) {}
    void Columns(const std::vector<TColumnInfo>& columns) override;
    void Row(const TColumnValue* values) override;

private:
    TClientDataSet::Impl& m_impl;
};
} // namespace

void PacketReader::Columns(const std::vector<TColumnInfo>& columns) {
    m_impl.Bind(columns);
}
void PacketReader::Row(const TColumnValue* values) {
    m_impl.AddPacketRow(values);
}

void TClientDataSet::SetActive(bool value) {
    if (value == Active())
        return;
    Impl& d = *m_impl;
    if (!value) {
        const bool wasEditing = IsEditing(m_state);
        d.Clear();
        m_state = TDataSetState::dsInactive;
        m_modified = false;
        m_bof = m_eof = true;
        if (wasEditing)
            NotifyEditingChanged();
        NotifyActiveChanged();
        return;
    }

    if (!m_provider)
        DatabaseError("Missing data provider or data packet");
    // The recorded index and filter are checked first, so a bad one fails before any reading.
    std::vector<const TField*> indexFields = d.ParseIndex(m_indexFieldNames);
    const TField* filterField = nullptr;
    std::string filterValue;
    if (m_filtered)
        d.ParseFilter(m_filter, filterField, filterValue);

    d.Clear();
    d.bound = false;
    try {
        PacketReader reader(d);
        m_provider->GetRecords(reader);
        if (!d.bound)
            d.Bind({});
    } catch (...) {
        d.Clear();
        throw;
    }
    d.rows.shrink_to_fit();
    for (const auto& f : m_fields)
        d.deltaFields.push_back(TDeltaField{f->FieldName, KindOf(f->DataType()), f->ProviderFlags});
    d.indexFields = std::move(indexFields);
    d.filterField = filterField;
    d.filterValue = std::move(filterValue);
    std::vector<int32_t> slots(d.rows.size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = static_cast<int32_t>(i);
    d.SortOrder(slots);
    d.RebuildVisible();
    d.ToFirst();
    m_modified = false;
    m_state = TDataSetState::dsBrowse;
    NotifyActiveChanged();
    NotifyDataSetChanged();
}

// --- order and filter ---------------------------------------------------------------------------

void TClientDataSet::SetIndexFieldNames(const std::string& names) {
    if (!Active()) {
        m_indexFieldNames = names;
        return;
    }
    if (names == m_indexFieldNames)
        return;
    CheckBrowseMode();
    Impl& d = *m_impl;
    std::vector<const TField*> fields = d.ParseIndex(names);
    const int32_t current = d.CurrentSlot();
    m_indexFieldNames = names;
    d.indexFields = std::move(fields);
    // Stable, so rows with equal keys keep the order they had.
    std::vector<int32_t> slots;
    slots.reserve(d.order.size());
    d.order.ForEach([&](const TSlotSequence::Entry& entry) { slots.push_back(entry.slot); });
    d.SortOrder(slots);
    d.RebuildVisible();
    d.SettleOn(current, 0);
    NotifyDataSetChanged();
}

void TClientDataSet::SetFilter(const std::string& filter) {
    if (!Active() || !m_filtered) {
        m_filter = filter;
        return;
    }
    CheckBrowseMode();
    Impl& d = *m_impl;
    d.ParseFilter(filter, d.filterField, d.filterValue);
    m_filter = filter;
    d.RebuildVisible();
    d.ToFirst();
    NotifyDataSetChanged();
}

void TClientDataSet::SetFiltered(bool value) {
    if (value == m_filtered)
        return;
    if (!Active()) {
        m_filtered = value;
        return;
    }
    CheckBrowseMode();
    Impl& d = *m_impl;
    if (value)
        d.ParseFilter(m_filter, d.filterField, d.filterValue);
    m_filtered = value;
    d.RebuildVisible();
    d.ToFirst();
    NotifyDataSetChanged();
}

// --- navigation ---------------------------------------------------------------------------------

int TClientDataSet::RecordCount() const {
    return Active() ? m_impl->Count() : 0;
}

int TClientDataSet::RecNo() const {
    if (!Active() || m_state == TDataSetState::dsInsert)
        return 0;
    return m_impl->cur + 1;
}

void TClientDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    Impl& d = *m_impl;
    if (d.Visible().empty())
        return;
    const int pos = std::clamp(recNo, 1, d.Count()) - 1;
    if (pos != d.cur)
        d.MoveTo(pos, false, false);
}

void TClientDataSet::First() {
    CheckBrowseMode();
    m_impl->MoveTo(0, true, false);
}

void TClientDataSet::Last() {
    CheckBrowseMode();
    m_impl->MoveTo(m_impl->Count() - 1, false, true);
}

void TClientDataSet::Next() {
    CheckBrowseMode();
    Impl& d = *m_impl;
    if (d.cur + 1 < d.Count())
        d.MoveTo(d.cur + 1, false, false);
    else
        d.MoveTo(d.cur, false, true); // the last row stays current
}

void TClientDataSet::Prior() {
    CheckBrowseMode();
    Impl& d = *m_impl;
    if (d.cur > 0)
        d.MoveTo(d.cur - 1, false, false);
    else
        d.MoveTo(d.cur, true, false);
}

bool TClientDataSet::Locate(std::string_view keyField, const std::string& value, TLocateOptions options) {
    CheckBrowseMode();
    const TField* field = FieldByName(keyField);
    Impl& d = *m_impl;
    const bool caseless = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    auto same = [caseless](char a, char b) { return caseless ? LowerAscii(a) == LowerAscii(b) : a == b; };
    // The field's text as AsString gives it (pad blanks included), compared without building it.
    auto matches = [&](std::string_view text, size_t shownSize) {
        if (partial ? value.size() > shownSize : value.size() != shownSize)
            return false;
        for (size_t i = 0; i < value.size(); ++i)
            if (!same(i < text.size() ? text[i] : ' ', value[i]))
                return false;
        return true;
    };
    const auto* stringField =
        field->DataType() == TFieldType::ftString ? static_cast<const TStringField*>(field) : nullptr;
    for (int pos = 0; pos < d.Count(); ++pos) {
        const Value v = d.Get(d.Visible()[static_cast<size_t>(pos)], field);
        bool found;
        if (field->DataType() == TFieldType::ftDate && !v.isNull) {
            char text[11];
            FormatDate(v.days, text);
            found = matches(text, 10);
        } else {
            size_t shown = v.text.size();
            if (stringField && stringField->FixedChar && !v.isNull)
                shown = std::max(shown, static_cast<size_t>(std::max(stringField->Size, 0)));
            found = matches(v.text, shown);
        }
        if (found) {
            d.MoveTo(pos, false, false);
            return true;
        }
    }
    return false;
}

// --- editing ------------------------------------------------------------------------------------

void TClientDataSet::Append() {
    CheckBrowseMode();
    Impl& d = *m_impl;
    d.ClearBuffer();
    d.editSlot = -1;
    m_state = TDataSetState::dsInsert;
    m_modified = false;
    m_bof = false;
    m_eof = true;
    NotifyEditingChanged();
    NotifyDataSetChanged();
}

void TClientDataSet::Edit() {
    CheckActive();
    if (IsEditing(m_state))
        return;
    Impl& d = *m_impl;
    if (d.cur < 0) {
        Append();
        return;
    }
    d.editSlot = d.CurrentSlot();
    d.LoadBuffer(d.editSlot);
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
        m_impl->PostRecord();
}

void TClientDataSet::Cancel() {
    if (!IsEditing(m_state))
        return;
    const bool wasInsert = m_state == TDataSetState::dsInsert;
    const bool wasModified = m_modified;
    Impl& d = *m_impl;
    d.editSlot = -1;
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    d.Settle(d.cur);
    NotifyEditingChanged();
    if (wasInsert)
        NotifyDataSetChanged();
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
    if (d.cur < 0)
        DatabaseError("Cannot perform this operation on an empty dataset");
    if (m_state == TDataSetState::dsEdit) {
        // The pending values go with the row.
        d.editSlot = -1;
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
        NotifyEditingChanged();
    }
    const int32_t slot = d.CurrentSlot();
    const int pos = d.cur;
    if (d.Filtering()) {
        d.filteredRows.Erase(static_cast<size_t>(pos));
        d.order.Erase(static_cast<size_t>(d.Find(d.order, slot)));
    } else {
        d.order.Erase(static_cast<size_t>(pos));
    }
    Row& row = d.rows[static_cast<size_t>(slot)];
    if (Impl::LogEntry* entry = d.EntryOf(slot)) {
        if (entry->kind == TUpdateKind::ukInsert) {
            d.EraseEntry(slot); // the database never saw it
        } else {
            entry->kind = TUpdateKind::ukDelete;
        }
        row.bytes.reset();
    } else {
        d.AddEntry(slot, TUpdateKind::ukDelete, std::move(row));
    }
    d.Settle(pos);
    NotifyDataSetChanged();
}

void TClientDataSet::CheckBrowseMode() {
    CheckActive();
    if (!IsEditing(m_state))
        return;
    NotifyUpdateData();
    if (!IsEditing(m_state))
        return;
    if (m_modified)
        m_impl->PostRecord();
    else
        Cancel();
}

// --- change log ---------------------------------------------------------------------------------

int TClientDataSet::ChangeCount() const {
    return Active() ? static_cast<int>(m_impl->log.size()) : 0;
}

int TClientDataSet::ApplyUpdates(int /*maxErrors*/) {
    // The provider undoes each refused change by itself and goes on, so there is no error count
    // at which to stop: maxErrors is not used.
    CheckActive();
    m_applyErrors.clear();
    CheckBrowseMode();
    Impl& d = *m_impl;
    if (d.log.empty())
        return 0;
    if (!m_provider)
        DatabaseError("Missing data provider or data packet");

    std::vector<TDeltaRecord> delta;
    delta.reserve(d.log.size());
    for (const auto& e : d.log) {
        TDeltaRecord r;
        r.Kind = e.kind;
        if (e.kind != TUpdateKind::ukInsert)
            r.OldValues = d.ColumnValues(e.old.bytes.get());
        if (e.kind != TUpdateKind::ukDelete)
            r.NewValues = d.ColumnValues(d.rows[static_cast<size_t>(e.slot)].bytes.get());
        delta.push_back(std::move(r));
    }

    const std::vector<TApplyResult> results = m_provider->ApplyDelta(d.deltaFields, delta);
    if (results.size() != delta.size())
        DatabaseError("The provider answered " + IntToStr(static_cast<long long>(results.size())) + " of " +
                      IntToStr(static_cast<long long>(delta.size())) + " changes");

    // Undo what the database refused, so the cache shows what it holds.
    const int32_t current = d.CurrentSlot();
    const int currentPos = d.cur;
    int refused = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].Applied)
            continue;
        ++refused;
        m_applyErrors.push_back(results[i].Message);
        Impl::LogEntry& e = d.log[i];
        Row& row = d.rows[static_cast<size_t>(e.slot)];
        size_t nearest;
        switch (e.kind) {
        case TUpdateKind::ukModify:
            d.Unplace(e.slot);
            row = std::move(e.old);
            d.Recode(e.slot);
            d.Rekey(e.slot);
            d.Place(e.slot, nearest);
            break;
        case TUpdateKind::ukInsert:
            d.Unplace(e.slot);
            row.bytes.reset();
            d.Rekey(e.slot);
            break;
        case TUpdateKind::ukDelete:
            row = std::move(e.old);
            d.Recode(e.slot);
            d.Rekey(e.slot);
            d.Place(e.slot, nearest);
            break;
        }
    }
    d.log.clear();
    d.logOf.clear();
    if (refused) {
        d.SettleOn(current, currentPos);
        NotifyDataSetChanged();
    }
    return refused;
}

// --- field access -------------------------------------------------------------------------------

bool TClientDataSet::FieldIsNull(const TField* f) const {
    CheckActive();
    return m_impl->Current(f).isNull;
}

namespace {
std::string TextOf(const TField* f, const Value& v) {
    if (v.isNull)
        return std::string();
    if (f->DataType() == TFieldType::ftDate) {
        char text[11];
        FormatDate(v.days, text);
        return text;
    }
    std::string s(v.text);
    if (f->DataType() == TFieldType::ftString) {
        const auto* sf = static_cast<const TStringField*>(f);
        if (sf->FixedChar && static_cast<int>(s.size()) < sf->Size)
            s.resize(static_cast<size_t>(sf->Size), ' ');
    }
    return s;
}

TDateTime DateOfValue(const TField* f, const Value& v) {
    if (v.isNull)
        return 0;
    if (f->DataType() == TFieldType::ftDate)
        return v.days;
    int32_t days;
    if (!ParseDate(v.text, days))
        throw EConvertError("'" + std::string(v.text) + "' is not a valid date");
    return days;
}
} // namespace

std::string TClientDataSet::FieldText(const TField* f) const {
    CheckActive();
    return TextOf(f, m_impl->Current(f));
}

TDateTime TClientDataSet::FieldDate(const TField* f) const {
    CheckActive();
    return DateOfValue(f, m_impl->Current(f));
}

void TClientDataSet::SetFieldText(TField* f, const std::string& value) {
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    Impl::BufferValue& b = m_impl->buffer[static_cast<size_t>(f->Index())];
    switch (f->DataType()) {
    case TFieldType::ftString: {
        const auto* sf = static_cast<const TStringField*>(f);
        std::string_view v = CutToBytes(value, static_cast<size_t>(std::max(sf->Size, 0)));
        v = DropTrailingBlanks(v);
        b.isNull = v.empty();
        b.text.assign(v);
        break;
    }
    case TFieldType::ftMemo:
        b.isNull = value.empty();
        b.text.assign(value);
        break;
    case TFieldType::ftDate: {
        if (Trim(value).empty()) {
            b.isNull = true;
            break;
        }
        int32_t days;
        if (!ParseDate(value, days))
            throw EConvertError("'" + value + "' is not a valid date");
        b.isNull = false;
        b.days = days;
        break;
    }
    }
    m_modified = true;
    NotifyRecordChanged(f);
}

void TClientDataSet::SetFieldDate(TField* f, TDateTime value) {
    if (f->DataType() != TFieldType::ftDate) {
        char text[11];
        FormatDate(static_cast<int32_t>(DateOf(value)), text);
        SetFieldText(f, text);
        return;
    }
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    Impl::BufferValue& b = m_impl->buffer[static_cast<size_t>(f->Index())];
    b.isNull = false;
    b.days = static_cast<int32_t>(DateOf(value));
    m_modified = true;
    NotifyRecordChanged(f);
}

void TClientDataSet::ClearField(TField* f) {
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    Impl::BufferValue& b = m_impl->buffer[static_cast<size_t>(f->Index())];
    b.isNull = true;
    b.text.clear();
    m_modified = true;
    NotifyRecordChanged(f);
}

// --- reading any visible row --------------------------------------------------------------------

namespace {
// A visible row as the grid shows it: the edit buffer stands for the row being edited. Out of
// range reads as empty, like a dataset without a current row.
Value VisibleValue(const TClientDataSet::Impl& d, TDataSetState state, int visibleIndex, const TField* f) {
    if (visibleIndex < 0 || visibleIndex >= d.Count())
        return Value{};
    if (state == TDataSetState::dsEdit && visibleIndex == d.cur)
        return d.FromBuffer(f);
    return d.Get(d.Visible()[static_cast<size_t>(visibleIndex)], f);
}
} // namespace

bool TClientDataSet::IsNullAt(int visibleIndex, const TField* field) const {
    CheckActive();
    return VisibleValue(*m_impl, m_state, visibleIndex, field).isNull;
}

int TClientDataSet::FindVisible(const std::vector<const TField*>& fields,
                                const std::function<bool(const std::string_view* values)>& matches) {
    CheckBrowseMode();
    const Impl& d = *m_impl;
    // The rows are read in the order they lie in memory: in index order every row would be a jump
    // across the heap. Their visible positions say which match comes first.
    std::vector<int32_t> positionOf(d.rows.size(), -1);
    int32_t position = 0;
    d.Visible().ForEach(
        [&](const TSlotSequence::Entry& entry) { positionOf[static_cast<size_t>(entry.slot)] = position++; });
    // The fields in row order, each with its place in `values`, so one walk along a row reads all.
    std::vector<std::pair<int, size_t>> wanted;
    for (size_t i = 0; i < fields.size(); ++i)
        wanted.emplace_back(fields[i]->Index(), i);
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::string_view> values(fields.size());
    int32_t first = -1;
    for (size_t slot = 0; slot < d.rows.size(); ++slot) {
        const int32_t pos = positionOf[slot];
        if (pos < 0 || (first >= 0 && pos > first))
            continue;
        const unsigned char* p = d.rows[slot].bytes.get();
        int index = 0;
        for (const auto& [fieldIndex, out] : wanted) {
            for (; index < fieldIndex; ++index) {
                size_t v;
                p = GetVarint(p, v);
                if (v)
                    p += v - 1;
            }
            Value value;
            ReadValue(p, m_fields[static_cast<size_t>(fieldIndex)]->DataType() == TFieldType::ftDate, value);
            values[out] = value.text;
        }
        if (matches(values.data()))
            first = pos;
    }
    return first;
}

std::string TClientDataSet::TextAt(int visibleIndex, const TField* field) const {
    CheckActive();
    return TextOf(field, VisibleValue(*m_impl, m_state, visibleIndex, field));
}

TDateTime TClientDataSet::DateTimeAt(int visibleIndex, const TField* field) const {
    CheckActive();
    return DateOfValue(field, VisibleValue(*m_impl, m_state, visibleIndex, field));
}

// --- notifications ------------------------------------------------------------------------------

// By index, so a control that unbinds itself while being told does not break the walk.
template <class Fn> void TClientDataSet::ForEachLink(Fn fn) {
    for (size_t s = 0; s < m_sources.size(); ++s) {
        TDataSource* source = m_sources[s];
        for (size_t l = 0; l < source->m_links.size(); ++l)
            fn(source->m_links[l]);
    }
}

void TClientDataSet::NotifyActiveChanged() {
    ForEachLink([](TDataLink* link) { link->ActiveChanged(); });
}

void TClientDataSet::NotifyDataSetChanged() {
    ForEachLink([](TDataLink* link) { link->DataSetChanged(); });
}

void TClientDataSet::NotifyRecordChanged(TField* f) {
    ForEachLink([f](TDataLink* link) { link->RecordChanged(f); });
}

void TClientDataSet::NotifyScrolled() {
    ForEachLink([](TDataLink* link) { link->DataSetScrolled(); });
}

void TClientDataSet::NotifyEditingChanged() {
    ForEachLink([](TDataLink* link) { link->EditingChanged(); });
}

void TClientDataSet::NotifyUpdateData() {
    ForEachLink([](TDataLink* link) { link->UpdateData(); });
}
