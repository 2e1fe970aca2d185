// The client dataset's fields, cursor and navigation, and the news it gives bound controls.

#include "platform/db/ClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/DataSource.h"

#include <algorithm>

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
