// The client dataset's exchange with its provider: opening reads every row from it, and
// ApplyUpdates hands it the change log.

#include "platform/core/SysUtils.h"
#include "platform/db/ChangeLog.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/PacketReader.h"
#include "platform/db/PacketRelay.h"
#include "platform/db/RowCodec.h"
#include "platform/db/RowFilter.h"
#include "platform/db/VisibleRows.h"

#include <algorithm>
#include <utility>

// --- opening and closing ----------------------------------------------------------------------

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
    LoadRows();
    ToFirst();
    m_modified = false;
    m_state = TDataSetState::dsBrowse;
    NotifyActiveChanged();
    NotifyDataSetChanged();
}

void TClientDataSet::LoadRows() {
    Impl& d = *m_impl;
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
        d.deltaFields.push_back(
            TDeltaField{f->FieldName, ColumnKindOf(f->DataType()), f->ProviderFlags, f->WriteGroup});
    if (!m_filtered)
        expression = TFilterExpression{};
    d.visible.filter.Set(filterField, std::move(expression.value));
    std::vector<int32_t> slots(d.rows.Size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = static_cast<int32_t>(i);
    SortRows(std::move(slots));
    d.visible.Refilter(m_filtered);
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
    m_lastApplyConflict = false;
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
        m_lastApplyConflict = m_lastApplyConflict || results[i].Conflict;
        const int32_t slot = d.log.Entries()[i].slot;
        d.log.Undo(i, d.rows, d.visible);
        d.keys.Note(d.rows, slot); // its key may be the old one again
    }
    d.log.Clear();
    if (refused) {
        SettleOn(current, currentPos);
        NotifyDataSetChanged();
    }
    return refused;
}
