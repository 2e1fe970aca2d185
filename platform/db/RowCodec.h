#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

/// One value as a row keeps it or hands it over: text bytes without pad blanks, or the day number
/// of a date field.
struct TRowValue {
    bool isNull = true;
    std::string_view text;
    int32_t days = 0;
};

/// A day number as a date field's text shows it, "YYYY-MM-DD"; no allocation.
class TDateText {
public:
    explicit TDateText(int32_t days);
    std::string_view View() const { return std::string_view(m_text, kLength); }
    const char* CStr() const { return m_text; }
    static constexpr size_t kLength = 10;

private:
    char m_text[kLength + 1];
};

/// Reads "YYYY-MM-DD" (blanks around it allowed); false when the text names no date.
bool ParseDateText(std::string_view text, int32_t& days);

std::string_view DropTrailingBlanks(std::string_view s);

/// Compares as if the shorter text were padded with blanks, as fixed-width columns compare.
int ComparePadded(std::string_view a, std::string_view b);

/// NULL sorts before every value; dates by day, texts as ComparePadded.
int CompareRowValues(bool isDate, const TRowValue& a, const TRowValue& b);

/// Frees a row of its own allocation; a row in a TRowArena stays until the arena goes. The byte
/// before a row's first says which it is.
struct TRowRelease {
    static constexpr unsigned char kOwnAllocation = 1;
    static constexpr unsigned char kInArena = 0;
    void operator()(unsigned char* row) const {
        if (row && row[-1] == kOwnAllocation)
            delete[](row - 1);
    }
};

/// A row's bytes; nullptr for a row that is gone.
using TRowBytes = std::unique_ptr<unsigned char[], TRowRelease>;

/// The rows of a load, packed one after the other in large blocks: a row of its own allocation
/// costs the allocator's header and rounding (about 16 bytes) and lands wherever the heap has room,
/// while a load's rows, read by every filter and search, are best side by side.
class TRowArena {
public:
    /// Room for `size` bytes, which live until Clear.
    unsigned char* Allocate(size_t size) {
        if (m_capacity - m_used < size) {
            // Blocks grow with the rows, so that the unused end of the last one stays a small
            // part of the whole, however few rows a table has.
            m_capacity = std::max(std::clamp(m_total / 8, kMinBlockBytes, kMaxBlockBytes), size);
            m_blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(m_capacity));
            m_total += m_capacity;
            m_used = 0;
        }
        unsigned char* p = m_blocks.back().get() + m_used;
        m_used += size;
        return p;
    }
    /// Frees every block: no row of them may be held anywhere after.
    void Clear() {
        m_blocks = std::vector<std::unique_ptr<unsigned char[]>>();
        m_used = m_capacity = m_total = 0;
    }

private:
    static constexpr size_t kMinBlockBytes = 4 * 1024;
    static constexpr size_t kMaxBlockBytes = 1024 * 1024;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    size_t m_used = 0;     ///< of the last block
    size_t m_capacity = 0; ///< of the last block
    size_t m_total = 0;    ///< of all blocks
};

/// The compact form of a row: per field, a varint of (byte length + 1), 0 meaning NULL, then the
/// bytes; a date is the 4 bytes of its day number. Pad blanks are never stored, so a row costs
/// about its text.
class TRowCodec {
public:
    TRowCodec() = default;
    /// `isDate[i]`: field i holds a day number, every other field text.
    explicit TRowCodec(std::vector<bool> isDate) : m_isDate(std::move(isDate)) {}

    int FieldCount() const { return static_cast<int>(m_isDate.size()); }
    bool IsDate(int field) const { return m_isDate[static_cast<size_t>(field)]; }

    /// Encodes the values `get(field)` gives for each field in turn (called twice per field), in
    /// `arena` or, without one, in an allocation of its own.
    template <class GetValue> TRowBytes Encode(GetValue get, TRowArena* arena = nullptr) const {
        size_t size = 0;
        for (int f = 0; f < FieldCount(); ++f) {
            const TRowValue v = get(f);
            if (v.isNull)
                size += 1;
            else if (IsDate(f))
                size += 1 + sizeof(int32_t);
            else
                size += VarintSize(v.text.size() + 1) + v.text.size();
        }
        const size_t withTag = 1 + (size ? size : 1);
        unsigned char* start = arena ? arena->Allocate(withTag) : new unsigned char[withTag];
        start[0] = arena ? TRowRelease::kInArena : TRowRelease::kOwnAllocation;
        TRowBytes row(start + 1);
        unsigned char* p = row.get();
        for (int f = 0; f < FieldCount(); ++f) {
            const TRowValue v = get(f);
            if (v.isNull) {
                *p++ = 0;
            } else if (IsDate(f)) {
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

    /// The value of `field` in `row`.
    TRowValue Value(const unsigned char* row, int field) const {
        const unsigned char* p = row;
        for (int i = 0; i < field; ++i)
            p = Skip(p);
        TRowValue out;
        Read(p, IsDate(field), out);
        return out;
    }

    /// Calls `f(field, value)` for every field in order, in one walk along the row.
    template <class F> void ForEach(const unsigned char* row, F f) const {
        const unsigned char* p = row;
        for (int field = 0; field < FieldCount(); ++field) {
            TRowValue v;
            p = Read(p, IsDate(field), v);
            f(field, v);
        }
    }

    /// Reads the value at `p` into `out`; returns where the next value starts.
    static const unsigned char* Read(const unsigned char* p, bool isDate, TRowValue& out) {
        size_t v;
        p = GetVarint(p, v);
        out = TRowValue{};
        if (v == 0)
            return p;
        out.isNull = false;
        if (isDate)
            std::memcpy(&out.days, p, sizeof out.days);
        else
            out.text = std::string_view(reinterpret_cast<const char*>(p), v - 1);
        return p + (v - 1);
    }

    /// Where the value after the one at `p` starts.
    static const unsigned char* Skip(const unsigned char* p) {
        size_t v;
        p = GetVarint(p, v);
        return v ? p + (v - 1) : p;
    }

private:
    static size_t VarintSize(size_t v) {
        size_t n = 1;
        for (; v >= 0x80; v >>= 7)
            ++n;
        return n;
    }

    static unsigned char* PutVarint(unsigned char* p, size_t v) {
        for (; v >= 0x80; v >>= 7)
            *p++ = static_cast<unsigned char>(v | 0x80);
        *p++ = static_cast<unsigned char>(v);
        return p;
    }

    static const unsigned char* GetVarint(const unsigned char* p, size_t& v) {
        v = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = *p++;
            v |= static_cast<size_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return p;
        }
    }

    std::vector<bool> m_isDate;
};
