// The values of the current and of any visible row, read and written through fields, and the
// rows found by their values.

#include "platform/core/Exceptions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/ClientDataSetImpl.h"
#include "platform/db/FieldValues.h"
#include "platform/db/TextFold.h"
#include "platform/db/TextSearch.h"

#include <algorithm>
#include <cmath>

// --- field access -------------------------------------------------------------------------------

std::string TClientDataSet::CurrentRowImage() const {
    CheckActive();
    const Impl& d = *m_impl;
    const TRowCodec& codec = d.rows.codec;
    if (!IsEditing(m_state) && m_cur >= 0) {
        // The row's bytes as they lie: one walk finds where they end.
        const unsigned char* start = d.rows.Bytes(d.visible.SlotAt(m_cur));
        const unsigned char* p = start;
        for (int f = 0; f < codec.FieldCount(); ++f)
            p = TRowCodec::Skip(p);
        return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
    }
    std::vector<TRowValue> values(static_cast<size_t>(codec.FieldCount()));
    for (int f = 0; f < codec.FieldCount(); ++f)
        values[static_cast<size_t>(f)] = IsEditing(m_state) ? d.buffer.Value(f) : TRowValue{};
    const TRowBytes row = codec.Encode([&values](int f) { return values[static_cast<size_t>(f)]; });
    const unsigned char* p = row.get();
    for (int f = 0; f < codec.FieldCount(); ++f)
        p = TRowCodec::Skip(p);
    return std::string(reinterpret_cast<const char*>(row.get()), static_cast<size_t>(p - row.get()));
}

std::string TClientDataSet::ImageText(const std::string& image, const TField* f) const {
    CheckActive();
    const auto* row = reinterpret_cast<const unsigned char*>(image.data());
    return FieldValueText(f, m_impl->rows.codec.Value(row, f->Index()));
}

TDateTime TClientDataSet::ImageDate(const std::string& image, const TField* f) const {
    CheckActive();
    const auto* row = reinterpret_cast<const unsigned char*>(image.data());
    return FieldValueDate(f, m_impl->rows.codec.Value(row, f->Index()));
}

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

double TClientDataSet::SumVisible(const TField* field) {
    CheckActive();
    Impl& d = *m_impl;
    const std::vector<double>& numbers = d.visible.selection.Numbers(field->Index());
    const int32_t edited = m_state == TDataSetState::dsEdit && m_cur >= 0 ? d.visible.SlotAt(m_cur) : -1;
    double sum = 0;
    d.visible.ForEachShown([&](int32_t slot) {
        double number = 0;
        if (slot != edited)
            number = numbers[static_cast<size_t>(slot)];
        else if (const TRowValue v = d.buffer.Value(field->Index());
                 v.isNull || !NumberInText(v.text, number))
            number = 0;
        if (!std::isnan(number))
            sum += number;
    });
    return sum;
}

void TClientDataSet::ForEachVisible(const std::vector<const TField*>& fields,
                                    const std::function<void(const TRowValue* values)>& visit) const {
    CheckActive();
    const Impl& d = *m_impl;
    // Where each field's value goes, by field index; the walk along a row stops at the last wanted.
    int last = -1;
    for (const TField* f : fields)
        last = std::max(last, f->Index());
    std::vector<int> wanted(static_cast<size_t>(last + 1), -1);
    std::vector<std::pair<int, int>> repeats; // a field asked for twice: (copy to, copy from)
    for (size_t i = 0; i < fields.size(); ++i) {
        int& at = wanted[static_cast<size_t>(fields[i]->Index())];
        if (at < 0)
            at = static_cast<int>(i);
        else
            repeats.emplace_back(static_cast<int>(i), at);
    }
    std::vector<bool> isDate(wanted.size());
    for (int f = 0; f <= last; ++f)
        isDate[static_cast<size_t>(f)] = d.rows.codec.IsDate(f);
    std::vector<TRowValue> values(fields.size());
    const int32_t edited = m_state == TDataSetState::dsEdit && m_cur >= 0 ? d.visible.SlotAt(m_cur) : -1;
    d.visible.ForEachShown([&](int32_t slot) {
        if (slot == edited) {
            for (size_t i = 0; i < fields.size(); ++i)
                values[i] = d.buffer.Value(fields[i]->Index());
        } else {
            const unsigned char* p = d.rows.Bytes(slot);
            for (int f = 0; f <= last; ++f) {
                const int at = wanted[static_cast<size_t>(f)];
                if (at >= 0)
                    p = TRowCodec::Read(p, isDate[static_cast<size_t>(f)], values[static_cast<size_t>(at)]);
                else
                    p = TRowCodec::Skip(p);
            }
            for (const auto& [to, from] : repeats)
                values[static_cast<size_t>(to)] = values[static_cast<size_t>(from)];
        }
        visit(values.data());
    });
}

int TClientDataSet::TotalRecordCount() const {
    return Active() ? static_cast<int>(m_impl->visible.order.Sequence().size()) : 0;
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
