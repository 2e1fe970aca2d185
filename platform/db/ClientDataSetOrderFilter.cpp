// The client dataset's order and selection: the index and sort fields, the filter expression,
// the find text and the value conditions.

#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/RowCodec.h"
#include "platform/db/RowFilter.h"
#include "platform/db/RowOrder.h"
#include "platform/db/RowTable.h"
#include "platform/db/VisibleRows.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

std::vector<const TField*> TClientDataSet::ParseIndex(const std::string& names) const {
    std::vector<const TField*> fields;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string::npos)
            end = names.size();
        std::string name = Trim(std::string_view(names).substr(start, end - start));
        if (!name.empty())
            fields.push_back(FieldByName(name));
        start = end + 1;
    }
    return fields;
}

namespace {
std::vector<TRowOrder::Field> OrderFields(const std::vector<const TField*>& fields) {
    std::vector<TRowOrder::Field> out;
    for (const TField* f : fields)
        out.push_back(TRowOrder::Field{f->Index(), IsDate(f), TSortKind::Natural, false});
    return out;
}
} // namespace

void TClientDataSet::ParseFilter(const std::string& text) {
    TFilterExpression expression;
    if (!ParseFilterExpression(text, expression))
        DatabaseError("Invalid filter expression: " + text);
    const int field = expression.fieldName.empty() ? -1 : FieldByName(expression.fieldName)->Index();
    m_impl->visible.filter.Set(field, std::move(expression.value));
}

void TClientDataSet::SetIndexFieldNames(const std::string& names) {
    if (!Active()) {
        m_indexFieldNames = names;
        return;
    }
    if (names == m_indexFieldNames)
        return;
    CheckBrowseMode();
    Impl& d = *m_impl;
    ParseIndex(names);
    const int32_t current = CurrentSlot();
    m_indexFieldNames = names;
    // Stable, so rows with equal keys keep the order they had.
    SortRows(d.visible.order.Slots());
    d.visible.Refilter(m_filtered);
    SettleOn(current, 0);
    NotifyDataSetChanged();
}

void TClientDataSet::SortRows(std::vector<int32_t> slots) {
    TRowOrder& order = m_impl->visible.order;
    const std::vector<TRowOrder::Field> indexFields = OrderFields(ParseIndex(m_indexFieldNames));
    bool sorted = false;
    if (!order.HasBase(indexFields)) {
        if (slots.empty())
            slots = order.Slots();
        // Rows already in the index order need no sorting to start from it.
        if (order.Fields() != indexFields || order.Sequence().size() != slots.size()) {
            order.Sort(indexFields, slots);
            sorted = true;
        }
        order.KeepBase();
    }
    // The user's orderings start from the kept index order, so that rows with equal values keep it.
    if (m_sortFields.size() == 1) {
        const TSortField& f = m_sortFields[0];
        order.SortOnBase(TRowOrder::Field{f.field->Index(), IsDate(f.field), f.kind, f.descending});
    } else {
        order.RestoreBase();
        if (!m_sortFields.empty()) {
            std::vector<TRowOrder::Field> fields;
            for (const TSortField& f : m_sortFields)
                fields.push_back(TRowOrder::Field{f.field->Index(), IsDate(f.field), f.kind, f.descending});
            fields.insert(fields.end(), indexFields.begin(), indexFields.end());
            order.Sort(std::move(fields), order.Slots(), true);
            sorted = true;
        }
    }
    // A full sort leaves its temporaries' holes among the rows; a sort of kept keys frees blocks
    // of its own, which the next one takes again.
    slots = std::vector<int32_t>();
    if (sorted)
        ReleaseFreedHeap();
}

void TClientDataSet::SetSortFields(const std::vector<TSortField>& fields) {
    if (!Active()) {
        m_sortFields = fields;
        return;
    }
    CheckBrowseMode();
    Impl& d = *m_impl;
    const int32_t current = CurrentSlot();
    m_sortFields = fields;
    SortRows({});
    d.visible.Refilter(m_filtered);
    SettleOn(current, 0);
    NotifyDataSetChanged();
}

void TClientDataSet::Reselect(int32_t current) {
    m_impl->visible.Refilter(m_filtered);
    SettleOn(current, 0);
    NotifyDataSetChanged();
}

namespace {
std::vector<int> IndexesOf(const std::vector<const TField*>& fields) {
    std::vector<int> indexes;
    for (const TField* f : fields)
        indexes.push_back(f->Index());
    return indexes;
}
} // namespace

void TClientDataSet::SetFindText(const std::vector<const TField*>& fields, std::string_view text) {
    CheckBrowseMode();
    const int32_t current = CurrentSlot();
    if (m_impl->visible.selection.SetFind(IndexesOf(fields), text)) {
        m_impl->visible.Narrow();
        SettleOn(current, 0);
        NotifyDataSetChanged();
    } else {
        Reselect(current);
    }
}

bool TClientDataSet::PrepareFind(const std::vector<const TField*>& fields, std::chrono::milliseconds budget) {
    if (!Active())
        return false;
    if (!m_impl->visible.selection.PrepareFind(IndexesOf(fields), std::chrono::steady_clock::now() + budget))
        return true;
    m_impl->visible.ReadyForFind();
    return false;
}

bool TClientDataSet::FindPrepared(const std::vector<const TField*>& fields) const {
    return Active() && m_impl->visible.selection.FindPrepared(IndexesOf(fields));
}

void TClientDataSet::SetConditions(std::vector<TValueCondition> conditions) {
    CheckBrowseMode();
    const int32_t current = CurrentSlot();
    m_impl->visible.selection.SetConditions(std::move(conditions));
    Reselect(current);
}

int TClientDataSet::TotalCount() const {
    return Active() ? static_cast<int>(m_impl->visible.order.Sequence().size()) : 0;
}

std::vector<std::string> TClientDataSet::DistinctValues(const TField* field) const {
    std::vector<std::string> values;
    if (!Active())
        return values;
    const TRowTable& rows = m_impl->rows;
    std::unordered_set<std::string_view> seen;
    for (size_t slot = 0; slot < rows.Size(); ++slot) {
        if (!rows.Live(static_cast<int32_t>(slot)) || IsDate(field))
            continue;
        const TRowValue v = rows.Get(static_cast<int32_t>(slot), field->Index());
        const std::string_view text = v.isNull ? std::string_view() : DropTrailingBlanks(v.text);
        if (!text.empty() && seen.insert(text).second)
            values.emplace_back(text);
    }
    std::sort(values.begin(), values.end());
    return values;
}

void TClientDataSet::SetFilter(const std::string& filter) {
    if (!Active() || !m_filtered) {
        m_filter = filter;
        return;
    }
    CheckBrowseMode();
    ParseFilter(filter);
    m_filter = filter;
    m_impl->visible.Refilter(m_filtered);
    ToFirst();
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
    if (value)
        ParseFilter(m_filter);
    m_filtered = value;
    m_impl->visible.Refilter(m_filtered);
    ToFirst();
    NotifyDataSetChanged();
}
