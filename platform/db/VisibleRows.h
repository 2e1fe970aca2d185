#pragma once

#include "platform/db/RowFilter.h"
#include "platform/db/RowOrder.h"
#include "platform/db/RowSelection.h"
#include "platform/db/RowTable.h"
#include "platform/db/SlotSequence.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

/// The rows a cursor walks: the row order, and while a filter applies only the rows that pass it.
/// Keeps both in step as rows come, change and go.
class TVisibleRows {
public:
    explicit TVisibleRows(const TRowTable& rows) : order(rows), filter(rows), selection(rows), m_rows(rows) {}

    TRowOrder order;
    TRowFilter filter;
    /// Conditions beside the filter expression; they apply whether filtering is on or off.
    TRowSelection selection;

    /// Filtering on (the filter's expression applies) or off; rebuilds the visible rows.
    void Refilter(bool filtering);
    /// After the selection passed fewer rows, only among those that passed before: the visible
    /// rows that still pass stay, in their order.
    void Narrow();
    /// Readies what a find builds beside the selection's texts, ahead of the first one.
    void ReadyForFind();
    bool Filtering() const { return (m_filtering && filter.HasField()) || selection.Active(); }

    const TSlotSequence& Sequence() const { return Filtering() ? m_passing : order.Sequence(); }
    int Count() const { return static_cast<int>(Sequence().size()); }
    int32_t SlotAt(int pos) const { return Sequence()[static_cast<size_t>(pos)]; }
    /// Visible position of `slot`, -1 when it does not show.
    int Find(int32_t slot) const;

    /// Puts a live row into the order, and among the visible rows when it passes the filter.
    /// Returns its visible position, or -1 with `nearest` the position it would have had.
    int Place(int32_t slot, size_t& nearest);
    /// Takes a live row out of the order and the visible rows (its key must still be the one it
    /// was placed by). `shownAt`, where the caller believes it shows, spares a search when right.
    void Unplace(int32_t slot, int shownAt = -1);
    /// Takes the row at visible position `pos` out; returns its slot.
    int32_t RemoveAt(int pos);
    /// After the row of `slot` changed or came back, before it is placed again.
    void Recode(int32_t slot) {
        filter.Recode(slot);
        selection.Retest(slot);
    }
    void Clear();

    /// The first visible position (0-based) whose row `matches`, or -1. `matches` gets the values
    /// of `fields` as the rows keep them: no pad blanks, empty for NULL and for dates. Every row
    /// may be tested, in no particular order.
    int FirstMatch(const std::vector<int>& fields,
                   const std::function<bool(const std::string_view* values)>& matches) const;

    /// Calls `f(slot)` for the slot of every visible row, in the order the rows lie in memory
    /// rather than the visible order: a pass that needs every row and no order then reads its
    /// memory front to back instead of jumping about it.
    template <class F> void ForEachShown(F f) const {
        const auto n = static_cast<int32_t>(m_rows.Size());
        for (int32_t slot = 0; slot < n; ++slot)
            if (Shows(slot))
                f(slot);
    }

    /// A field searched for a text, with the size its values are padded to (0: not padded).
    struct SearchedField {
        int index = 0;
        size_t padTo = 0;
    };
    /// The first visible position (0-based) whose row holds `folded` (folded by FoldAscii) in one
    /// of `fields`, letters A to Z of the values matching either case; -1 when none does.
    int FirstContaining(const std::vector<SearchedField>& fields, std::string_view folded) const;

private:
    /// Whether the live row of `slot` shows.
    bool Shows(int32_t slot) const { return m_rows.Live(slot) && Passes(slot); }
    /// Whether a live row passes the filter expression, when it applies, and the selection.
    bool Passes(int32_t slot) const {
        return (!m_filtering || filter.Passes(slot)) && selection.Passes(slot);
    }
    /// Whether the visible row of `a` comes before the one of `b`.
    bool Earlier(int32_t a, int32_t b) const { return order.Less()(order.Placed(a), order.Placed(b)); }
    /// The first visible slot in order among those of `from`..`to` for which `matches(slot)`; -1.
    template <class Matches> int32_t FirstSlot(size_t from, size_t to, Matches matches) const;

    const TRowTable& m_rows;
    bool m_filtering = false;
    /// The slots of the order that pass the filter while one applies; without one, the visible
    /// rows are the order itself, so that adding or deleting a row changes one sequence, not two.
    TSlotSequence m_passing;
    /// Refilter's list of the order's positions that pass, kept for its memory.
    std::vector<uint32_t> m_positions;
};
