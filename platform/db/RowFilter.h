#pragma once

#include "platform/db/RowTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// A filter expression as the cache understands it:  Field = 'text'  ('' for a quote, [Field]
/// for any name), or blanks only for none.
struct TFilterExpression {
    std::string fieldName; ///< empty: every row passes
    std::string value;     ///< without trailing blanks
};

/// False when `text` is no such expression.
bool ParseFilterExpression(std::string_view text, TFilterExpression& out);

/// Which rows pass  field = value , a value comparing as the cache keeps it (no pad blanks; a date
/// as its text).
///
/// The field's value of every slot is kept as a small number in step with the rows, so that
/// refiltering reads one small array instead of every row (rows lie all over the heap).
class TRowFilter {
public:
    explicit TRowFilter(const TRowTable& rows) : m_rows(rows) {}

    /// `field` -1: no filter.
    void Set(int field, std::string value);
    bool HasField() const { return m_field >= 0; }
    int Field() const { return m_field; }
    const std::string& Value() const { return m_value; }

    /// Whether the live row of `slot` passes.
    bool Passes(int32_t slot) const {
        if (m_field < 0)
            return true;
        return m_codedField == m_field ? CodeAt(slot) == m_valueCode : PassesUncoded(slot);
    }
    /// Calls `f(passes)` with a test of slots that reads only the codes; they must be prepared.
    template <class F> void WithCodedTest(F f) const {
        if (m_wide) {
            const uint32_t* codes = m_wideCodes.data();
            const size_t size = m_wideCodes.size();
            const uint32_t value = m_valueCode;
            f([=](int32_t slot) { return static_cast<size_t>(slot) < size && codes[slot] == value; });
        } else {
            const uint8_t* codes = m_codes.data();
            const size_t size = m_codes.size();
            const uint32_t value = m_valueCode;
            f([=](int32_t slot) { return static_cast<size_t>(slot) < size && codes[slot] == value; });
        }
    }
    /// Codes every row for the filter's field, unless they already are.
    void Prepare();
    /// Codes the rows of `field` from now on, each as Recode reaches it (so a load can code its
    /// rows as it reads them, while they are at hand); -1 codes nothing.
    void CodeField(int field);
    /// After the row of `slot` changed, came or went.
    void Recode(int32_t slot);
    void Clear();

private:
    bool PassesUncoded(int32_t slot) const;
    uint32_t Intern(std::string_view text);
    uint32_t CodeOf(int32_t slot);
    uint32_t CodeAt(int32_t slot) const {
        const auto at = static_cast<size_t>(slot);
        if (m_wide)
            return at < m_wideCodes.size() ? m_wideCodes[at] : 0;
        return at < m_codes.size() ? m_codes[at] : 0;
    }
    void SetCode(int32_t slot, uint32_t code);

    const TRowTable& m_rows;
    int m_field = -1;
    std::string m_value;

    int m_codedField = -1;
    // Per slot; 0: NULL or gone. One byte while the field has few values (a type, a colour), four
    // once it has more.
    std::vector<uint8_t> m_codes;
    std::vector<uint32_t> m_wideCodes;
    bool m_wide = false;
    std::unordered_map<std::string, uint32_t> m_codeOf;
    uint32_t m_valueCode = 0;
};
