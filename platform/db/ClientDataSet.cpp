#include "platform/db/ClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ChangeLog.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/DataSource.h"
#include "platform/db/EditBuffer.h"
#include "platform/db/FieldValues.h"
#include "platform/db/PacketReader.h"
#include "platform/db/PacketRelay.h"
#include "platform/db/RowCodec.h"
#include "platform/db/RowTable.h"
#include "platform/db/TextSearch.h"
#include "platform/db/VisibleRows.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

// ---------------------------------------------------------------------------------------------

TClientDataSet::TClientDataSet() : m_impl(std::make_unique<Impl>()) {}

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

// --- state ------------------------------------------------------------------------------------

void TClientDataSet::SetActive(bool value) {
    if (value == Active())
        return;
    Impl& d = *m_impl;
    if (!value) {
        const bool wasEditing = IsEditing(m_state);
        d.Clear();
        m_cur = -1;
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
    ParseIndex(m_indexFieldNames);
    TFilterExpression expression;
    int filterField = -1;
    if (m_filtered) {
        if (!ParseFilterExpression(m_filter, expression))
            DatabaseError("Invalid filter expression: " + m_filter);
        if (!expression.fieldName.empty())
            filterField = FieldByName(expression.fieldName)->Index();
    }

    d.Clear();
    std::vector<bool> dates;
    for (const auto& f : m_fields)
        dates.push_back(IsDate(f.get()));
    d.rows.codec = TRowCodec(std::move(dates));
    // The filter's codes are made as the rows come, so that the first filter finds them ready: of
    // the field the expression names even while filtering is off, as a filter is likely to follow.
    int codedField = filterField;
    if (!m_filtered && ParseFilterExpression(m_filter, expression) && !expression.fieldName.empty())
        if (const TField* f = FindField(expression.fieldName))
            codedField = f->Index();
    d.visible.filter.CodeField(codedField);
    try {
        TPacketReader reader(m_fields, d.rows,
                             [this](const std::string& message) { DatabaseError(message); });
        if (codedField >= 0)
            reader.RowAdded = [&](int32_t slot) { d.visible.filter.Recode(slot); };
        // The rows are stored on a thread of their own while the database reads the next ones.
        // Nothing else touches the cache meanwhile: it is not active until the load ends.
        TPacketRelay relay(reader);
        const int64_t step = std::max(1, LoadProgressStep);
        if (OnLoadProgress)
            relay.RowTaken = [&, step](int64_t read) {
                if (read % step == 0 && !OnLoadProgress(read))
                    throw ELoadAbandoned(Name + ": Loading abandoned");
            };
        m_provider->GetRecords(relay);
        relay.Finish();
        if (!reader.Bound())
            reader.Columns({});
    } catch (...) {
        d.Clear();
        throw;
    }
    d.rows.rows.shrink_to_fit();
    for (const auto& f : m_fields)
        d.deltaFields.push_back(TDeltaField{f->FieldName, ColumnKindOf(f->DataType()), f->ProviderFlags});
    if (!m_filtered)
        expression = TFilterExpression{};
    d.visible.filter.Set(filterField, std::move(expression.value));
    std::vector<int32_t> slots(d.rows.Size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = static_cast<int32_t>(i);
    SortRows(std::move(slots));
    d.visible.Refilter(m_filtered);
    ToFirst();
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

// --- cursor -------------------------------------------------------------------------------------

void TClientDataSet::MoveTo(int pos, bool bof, bool eof) {
    if (m_impl->visible.Count() == 0) {
        pos = -1;
        bof = eof = true;
    }
    if (pos == m_cur && bof == m_bof && eof == m_eof)
        return;
    m_cur = pos;
    m_bof = bof;
    m_eof = eof;
    NotifyScrolled();
}

void TClientDataSet::Settle(int pos) {
    const int n = m_impl->visible.Count();
    m_cur = n == 0 ? -1 : std::clamp(pos, 0, n - 1);
    m_bof = m_eof = n == 0;
}

void TClientDataSet::ToFirst() {
    const bool empty = m_impl->visible.Count() == 0;
    m_cur = empty ? -1 : 0;
    m_bof = true;
    m_eof = empty;
}

void TClientDataSet::SettleOn(int32_t slot, int fallback) {
    const int pos = m_impl->visible.Find(slot);
    Settle(pos >= 0 ? pos : fallback);
}

int32_t TClientDataSet::CurrentSlot() const {
    return m_cur >= 0 ? m_impl->visible.SlotAt(m_cur) : -1;
}

// --- navigation ---------------------------------------------------------------------------------

int TClientDataSet::RecordCount() const {
    return Active() ? m_impl->visible.Count() : 0;
}

int TClientDataSet::RecNo() const {
    if (!Active() || m_state == TDataSetState::dsInsert)
        return 0;
    return m_cur + 1;
}

void TClientDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    const int count = m_impl->visible.Count();
    if (count == 0)
        return;
    const int pos = std::clamp(recNo, 1, count) - 1;
    if (pos != m_cur)
        MoveTo(pos, false, false);
}

void TClientDataSet::First() {
    CheckBrowseMode();
    MoveTo(0, true, false);
}

void TClientDataSet::Last() {
    CheckBrowseMode();
    MoveTo(m_impl->visible.Count() - 1, false, true);
}

void TClientDataSet::Next() {
    CheckBrowseMode();
    if (m_cur + 1 < m_impl->visible.Count())
        MoveTo(m_cur + 1, false, false);
    else
        MoveTo(m_cur, false, true); // the last row stays current
}

void TClientDataSet::Prior() {
    CheckBrowseMode();
    if (m_cur > 0)
        MoveTo(m_cur - 1, false, false);
    else
        MoveTo(m_cur, true, false);
}

// --- editing ------------------------------------------------------------------------------------

void TClientDataSet::Append() {
    CheckBrowseMode();
    m_impl->buffer.Reset(FieldCount());
    m_state = TDataSetState::dsInsert;
    m_modified = false;
    m_bof = false;
    m_eof = true;
    NotifyEditingChanged();
    NotifyRowsChanged(-1, -1); // the new row joins the visible rows when it is posted
}

void TClientDataSet::Edit() {
    CheckActive();
    if (IsEditing(m_state))
        return;
    if (m_cur < 0) {
        Append();
        return;
    }
    m_impl->buffer.Load(m_impl->rows, CurrentSlot());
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
        PostRecord();
}

void TClientDataSet::PostRecord() {
    const bool inserting = m_state == TDataSetState::dsInsert;
    if (!inserting && !m_modified) {
        m_state = TDataSetState::dsBrowse;
        NotifyEditingChanged();
        return;
    }
    Impl& d = *m_impl;
    TRowBytes row = d.buffer.Encode(d.rows.codec);
    int32_t slot;
    int oldPos = -1;
    if (inserting) {
        slot = static_cast<int32_t>(d.rows.Size());
        d.rows.rows.push_back(std::move(row));
        d.log.Add(slot, TUpdateKind::ukInsert, nullptr);
    } else {
        slot = d.buffer.Slot();
        oldPos = m_cur;
        d.visible.Unplace(slot, m_cur);
        TRowBytes old = std::exchange(d.rows.rows[static_cast<size_t>(slot)], std::move(row));
        // The log keeps the values the database holds: the first ones of a modified row, none for
        // a row it has not seen yet.
        if (!d.log.Find(slot))
            d.log.Add(slot, TUpdateKind::ukModify, std::move(old));
    }
    d.visible.Recode(slot);
    size_t nearest;
    const int pos = d.visible.Place(slot, nearest);
    Settle(pos >= 0 ? pos : static_cast<int>(nearest));
    d.buffer.SetSlot(-1);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    NotifyEditingChanged();
    if (!inserting && pos == oldPos)
        NotifyRecordChanged(nullptr);
    else
        NotifyRowsChanged(oldPos, pos);
}

void TClientDataSet::Cancel() {
    if (!IsEditing(m_state))
        return;
    const bool wasInsert = m_state == TDataSetState::dsInsert;
    const bool wasModified = m_modified;
    m_impl->buffer.SetSlot(-1);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    Settle(m_cur);
    NotifyEditingChanged();
    if (wasInsert)
        NotifyRowsChanged(-1, -1);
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
    if (m_cur < 0)
        DatabaseError("Cannot perform this operation on an empty dataset");
    if (m_state == TDataSetState::dsEdit) {
        // The pending values go with the row.
        d.buffer.SetSlot(-1);
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
        NotifyEditingChanged();
    }
    const int pos = m_cur;
    const int32_t slot = d.visible.RemoveAt(pos);
    TRowBytes& row = d.rows.rows[static_cast<size_t>(slot)];
    if (TChangeLog::Entry* entry = d.log.Find(slot)) {
        if (entry->kind == TUpdateKind::ukInsert)
            d.log.Erase(slot); // the database never saw it
        else
            entry->kind = TUpdateKind::ukDelete;
        row.reset();
    } else {
        d.log.Add(slot, TUpdateKind::ukDelete, std::move(row));
    }
    Settle(pos);
    NotifyRowsChanged(pos, -1);
}

void TClientDataSet::CheckBrowseMode() {
    CheckActive();
    if (!IsEditing(m_state))
        return;
    NotifyUpdateData();
    if (!IsEditing(m_state))
        return;
    if (m_modified)
        PostRecord();
    else
        Cancel();
}

// --- change log ---------------------------------------------------------------------------------

int TClientDataSet::ChangeCount() const {
    return Active() ? static_cast<int>(m_impl->log.Count()) : 0;
}

int TClientDataSet::ApplyUpdates(int /*maxErrors*/) {
    // The provider undoes each refused change by itself and goes on, so there is no error count
    // at which to stop: maxErrors is not used.
    CheckActive();
    m_applyErrors.clear();
    CheckBrowseMode();
    Impl& d = *m_impl;
    if (d.log.Empty())
        return 0;
    if (!m_provider)
        DatabaseError("Missing data provider or data packet");

    const std::vector<TDeltaRecord> delta = d.log.Delta(d.rows);
    const std::vector<TApplyResult> results = m_provider->ApplyDelta(d.deltaFields, delta);
    if (results.size() != delta.size())
        DatabaseError("The provider answered " + IntToStr(static_cast<long long>(results.size())) + " of " +
                      IntToStr(static_cast<long long>(delta.size())) + " changes");

    // Undo what the database refused, so the cache shows what it holds.
    const int32_t current = CurrentSlot();
    const int currentPos = m_cur;
    int refused = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].Applied)
            continue;
        ++refused;
        m_applyErrors.push_back(results[i].Message);
        d.log.Undo(i, d.rows, d.visible);
    }
    d.log.Clear();
    if (refused) {
        SettleOn(current, currentPos);
        NotifyDataSetChanged();
    }
    return refused;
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

void TClientDataSet::NotifyRowsChanged(int removed, int inserted) {
    const TRowsChange change{removed, inserted};
    ForEachLink([&change](TDataLink* link) { link->RowsChanged(change); });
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
