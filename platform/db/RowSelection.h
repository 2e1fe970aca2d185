#pragma once

#include "platform/db/RowTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A condition on one field's value that a row must meet to show.
struct TValueCondition {
    enum class Kind {
        /// The value, without trailing blanks, is one of `values` (byte for byte).
        OneOf,
        /// The number the text holds (NumberInText) lies within `min`..`max`; a text that holds
        /// none fails.
        NumberRange,
        /// The date lies within `from`..`to` (day numbers, both included); an empty date fails.
        DateRange,
        /// The date is empty: NULL, or day 0, which is what an empty date is written back as.
        NoDate,
    };
    int field = 0;
    Kind kind = Kind::OneOf;
    std::vector<std::string> values;
    std::optional<double> min, max;
    std::optional<int32_t> from, to;
    /// NumberRange: a value that holds no number passes instead (an open end of a range).
    bool noNumberPasses = false;
};

/// Which rows meet the conditions beside the filter expression: all words of a find text, each in
/// one of the searched fields without regard to case and accents (TextFold), and every value
/// condition. Kept as a byte per slot, so that the visible rows test a row with one read.
class TRowSelection {
public:
    explicit TRowSelection(const TRowTable& rows) : m_rows(rows) {}

    /// Whether any condition applies.
    bool Active() const { return m_findActive || !m_conditions.empty(); }
    bool Passes(int32_t slot) const {
        const auto at = static_cast<size_t>(slot);
        return !Active() || (at < m_mask.size() && m_mask[at]);
    }

    /// Sets the find text over `fields` (text fields; dates are skipped). A text that extends the
    /// previous one over the same fields tests only the rows the previous one found.
    void SetFind(const std::vector<int>& fields, std::string_view text);
    void SetConditions(std::vector<TValueCondition> conditions);
    /// After the row of `slot` changed or came back.
    void Retest(int32_t slot);
    void Clear();

private:
    bool Found(int32_t slot, std::string& buffer) const;
    bool Meets(int32_t slot) const;
    /// Rebuilds the mask from the found rows and the conditions.
    void Rebuild();

    const TRowTable& m_rows;
    std::vector<int> m_fields; ///< ascending
    std::vector<std::string> m_words;
    bool m_findActive = false;
    /// Every row the find text matches (and perhaps some that no longer do), ascending.
    std::vector<int32_t> m_found;
    std::vector<TValueCondition> m_conditions;
    std::vector<uint8_t> m_mask;
};
