// The values of the current and of any visible row, read and written through fields, and the
// rows found by their values.

#include "platform/core/Exceptions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/FieldValues.h"
#include "platform/db/TextSearch.h"

#include <algorithm>

// --- field access -------------------------------------------------------------------------------

bool TClientDataSet::FieldIsNull(const TField* f) const {
    CheckActive();
    return m_impl->Current(f, m_state, m_cur).isNull;
}

std::string TClientDataSet::FieldText(const TField* f) const {
    CheckActive();
    return FieldValueText(f, m_impl->Current(f, m_state, m_cur));
}

TDateTime TClientDataSet::FieldDate(const TField* f) const {
    CheckActive();
    return FieldValueDate(f, m_impl->Current(f, m_state, m_cur));
}

void TClientDataSet::SetFieldText(TField* f, const std::string& value) {
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    WriteFieldText(m_impl->buffer, f, value);
    m_modified = true;
    NotifyRecordChanged(f);
}

void TClientDataSet::SetFieldDate(TField* f, TDateTime value) {
    if (!IsDate(f)) {
        SetFieldText(f, TDateText(static_cast<int32_t>(DateOf(value))).CStr());
        return;
    }
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    m_impl->buffer.SetDays(f->Index(), static_cast<int32_t>(DateOf(value)));
    m_modified = true;
    NotifyRecordChanged(f);
}

void TClientDataSet::ClearField(TField* f) {
    if (!IsEditing(m_state))
        DatabaseError("Dataset not in edit or insert mode");
    m_impl->buffer.SetNull(f->Index());
    m_modified = true;
    NotifyRecordChanged(f);
}

// --- reading any visible row --------------------------------------------------------------------

bool TClientDataSet::IsNullAt(int visibleIndex, const TField* field) const {
    CheckActive();
    return m_impl->At(visibleIndex, field, m_state, m_cur).isNull;
}

std::string TClientDataSet::TextAt(int visibleIndex, const TField* field) const {
    CheckActive();
    return FieldValueText(field, m_impl->At(visibleIndex, field, m_state, m_cur));
}

TDateTime TClientDataSet::DateTimeAt(int visibleIndex, const TField* field) const {
    CheckActive();
    return FieldValueDate(field, m_impl->At(visibleIndex, field, m_state, m_cur));
}

// --- finding rows by their values ---------------------------------------------------------------

int TClientDataSet::FindVisible(const std::vector<const TField*>& fields,
                                const std::function<bool(const std::string_view* values)>& matches) {
    CheckBrowseMode();
    std::vector<int> indexes;
    for (const TField* f : fields)
        indexes.push_back(f->Index());
    return m_impl->visible.FirstMatch(indexes, matches);
}

int TClientDataSet::FindText(const std::vector<const TField*>& fields, std::string_view text) {
    CheckBrowseMode();
    std::vector<TVisibleRows::SearchedField> searched;
    for (const TField* f : fields) {
        const auto* sf =
            f->DataType() == TFieldType::ftString ? static_cast<const TStringField*>(f) : nullptr;
        const size_t padTo = sf && sf->FixedChar ? static_cast<size_t>(std::max(sf->Size, 0)) : 0;
        searched.push_back(TVisibleRows::SearchedField{f->Index(), padTo});
    }
    return m_impl->visible.FirstContaining(searched, FoldAscii(text));
}

bool TClientDataSet::Locate(std::string_view keyField, const std::string& value, TLocateOptions options) {
    CheckBrowseMode();
    const TField* field = FieldByName(keyField);
    const Impl& d = *m_impl;
    const TLocateMatch matches(field, value, options);
    for (int pos = 0; pos < d.visible.Count(); ++pos)
        if (matches(d.Get(d.visible.SlotAt(pos), field))) {
            MoveTo(pos, false, false);
            return true;
        }
    return false;
}
