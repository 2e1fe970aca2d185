#pragma once

#include "platform/db/RowTable.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
        const std::vector<uint8_t>& mask = Mask();
        return !Active() || (at < mask.size() && mask[at]);
    }
    /// The slots that pass, ascending, when they are known as a list (after conditions were set
    /// without a find text, until a row changes); null otherwise.
    const std::vector<int32_t>* PassingSlots() const {
        return m_passingKnown && !m_findActive ? &m_passing : nullptr;
    }
    /// Calls `f(passes)` with a test of slots that reads one byte each; Active() must hold.
    template <class F> void WithMaskTest(F f) const {
        const uint8_t* mask = Mask().data();
        const size_t size = Mask().size();
        f([=](int32_t slot) { return static_cast<size_t>(slot) < size && mask[slot]; });
    }

    /// Sets the find text over `fields` (text fields; dates are skipped). A text that extends the
    /// previous one over the same fields tests only the rows the previous one found; true then, as
    /// the rows that pass are among those that passed before.
    bool SetFind(const std::vector<int>& fields, std::string_view text);
    /// Folds the texts of `fields` ahead of a find until `until`, resuming where the last call
    /// stopped, so that the first keystroke only reads them; true once every row is folded.
    bool PrepareFind(const std::vector<int>& fields, std::chrono::steady_clock::time_point until);
    bool FindPrepared(const std::vector<int>& fields) const;
    /// The number each slot's value of `field` holds (NumberInText), NaN for none; kept up to
    /// date as rows change.
    const std::vector<double>& Numbers(int field) { return ColumnOf(field, Column::Form::Number).numbers; }
    void SetConditions(std::vector<TValueCondition> conditions);
    /// What is sought, to carry over to the rows of another load.
    const std::vector<int>& FindFields() const { return m_fields; }
    const std::string& FindText() const { return m_findText; }
    const std::vector<TValueCondition>& Conditions() const { return m_conditions; }
    /// After the row of `slot` changed or came back.
    void Retest(int32_t slot);
    void Clear();

private:
    /// One field's values of every slot as the conditions compare them: the number its text holds
    /// (NaN for none), its day (0 for none), or a code of its text.
    struct Column {
        int field = 0;
        enum class Form { Number, Day, Code } form = Form::Number;
        std::vector<double> numbers;
        std::vector<int32_t> days;
        std::vector<uint32_t> codes;
        std::unordered_map<std::string, uint32_t> codeOf;
    };
    static Column::Form FormOf(TValueCondition::Kind kind);
    Column& ColumnOf(int field, Column::Form form);
    void Store(Column& column, int32_t slot);

    bool Found(int32_t slot) const;
    bool Meets(int32_t slot) const;
    /// Writes the folded searched texts of `slot` at the end of the block.
    void Fold(int32_t slot);
    /// Bytes of the searched values of `slot`, a zero byte after each.
    size_t SearchedBytes(int32_t slot) const;
    /// Calls `use` with each searched text of the row that is not NULL, in field order.
    template <class Use> void ForEachSearched(int32_t slot, Use use) const;
    /// Folds the texts of `fields` (ascending) of every row until `until`, resuming an unfinished
    /// pass over the same fields; true when all are at hand.
    bool FoldSome(const std::vector<int>& fields, std::chrono::steady_clock::time_point until);
    /// The folded searched texts of every row, unless they are at hand.
    void FoldAll() { FoldSome(m_fields, std::chrono::steady_clock::time_point::max()); }
    /// Which rows meet the conditions, from the columns.
    void TestConditions();
    /// Rebuilds the mask from the found rows and the conditions.
    void Rebuild();
    /// Per slot, whether the row passes: the conditions' own results when no text is sought.
    const std::vector<uint8_t>& Mask() const { return m_findActive ? m_mask : m_meets; }

    const TRowTable& m_rows;
    /// The searched fields' values of each slot folded (TextFold), one after the other with a zero
    /// byte after each, all in one block: a find reads them straight through.
    std::string m_texts;
    std::vector<uint64_t> m_textStarts;
    std::vector<uint32_t> m_textSizes;
    std::vector<int> m_foldedFields;
    bool m_folded = false;
    /// A pass that folds every row in steps: the rows sized so far, their bytes, the rows folded.
    bool m_folding = false;
    size_t m_sizedUpTo = 0;
    size_t m_sizedBytes = 0;
    size_t m_foldedUpTo = 0;
    /// Bytes of the block that rows written again have left behind.
    size_t m_staleBytes = 0;
    std::vector<Column> m_columns;
    /// Per slot: meets every condition (while there are any).
    std::vector<uint8_t> m_meets;
    /// The slots that meet them, ascending, while m_passingKnown.
    std::vector<int32_t> m_passing;
    bool m_passingKnown = false;
    std::vector<int> m_fields; ///< ascending
    std::vector<std::string> m_words;
    std::string m_findText; ///< as given
    bool m_findActive = false;
    /// Every row the find text matches (and perhaps some that no longer do), ascending.
    std::vector<int32_t> m_found;
    /// The list before m_found, kept for the next find to fill.
    std::vector<int32_t> m_foundBefore;
    std::vector<TValueCondition> m_conditions;
    std::vector<uint8_t> m_mask;
};
