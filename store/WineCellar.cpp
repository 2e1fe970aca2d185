#include "store/WineCellar.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
#include "store/WineHistory.h"
#include "store/WinesSchema.h"

namespace {
std::string_view Value(const TColumnValue& v) {
    return v.IsNull ? std::string_view() : std::string_view(v.Text);
}

} // namespace

void TCellarWriter::Reset(FbAttachment* att, bool mayHoldRows) {
    m_mayHoldRows = mayHoldRows;
    m_upsert.reset();
    m_delete.reset();
    m_deleteUnshared.reset();
    m_settle.reset();
    m_fieldNames.clear();
    m_att = att;
}

FbStatement& TCellarWriter::Statement(std::unique_ptr<FbStatement>& statement, FbTransaction& tra,
                                      std::string (*sql)()) {
    if (!statement)
        statement = std::make_unique<FbStatement>(*m_att, tra, sql());
    return *statement;
}

namespace {
std::string DeleteCellarSql() {
    return "DELETE FROM " + QuoteIdentifier(kCellarTable) + " WHERE " + QuoteIdentifier("ID") + " = ?";
}

/// Deletes the row unless an identical wine (same ID) is left to own it.
std::string DeleteUnsharedCellarSql() {
    const std::string id = QuoteIdentifier("ID");
    return DeleteCellarSql() + " AND NOT EXISTS (SELECT 1 FROM " + QuoteIdentifier("WINES") + " W WHERE W." +
           id + " = ?)";
}

std::string SettleBottlesSql() {
    std::string bottles, count, wineId;
    for (const TWineField* f : TableFields(TWineTable::twCellar))
        if (f->Text == &TWineCls::Bottles)
            bottles = QuoteIdentifier(f->ColumnName());
    for (const TWineField* f : TableFields(TWineTable::twCellarLog)) {
        if (f->MovementCount)
            count = QuoteIdentifier(f->ColumnName());
        else if (f->MovementText == &TMovement::WineID)
            wineId = QuoteIdentifier(f->ColumnName());
    }
    if (bottles.empty() || count.empty() || wineId.empty())
        throw Exception("the field table lacks the bottles' columns");
    const std::string log = QuoteIdentifier(OwnedTable(TWineTable::twCellarLog).Name);
    const std::string ofWine = " L WHERE L." + wineId + " = C." + QuoteIdentifier("ID");
    return "UPDATE " + QuoteIdentifier(kCellarTable) + " C SET " + bottles + " = (SELECT SUM(L." + count +
           ") FROM " + log + ofWine + ") WHERE C." + QuoteIdentifier("ID") +
           " = ? AND EXISTS (SELECT 1 FROM " + log + ofWine + ")";
}
} // namespace

bool TCellarWriter::Write(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                          FbTransaction& tra) {
    if (!m_att)
        return false;
    if (m_fieldNames.size() != fields.size()) {
        m_fieldNames.clear();
        m_cellar.clear();
        for (const TDeltaField& f : fields)
            m_fieldNames.push_back(f.Column);
        for (size_t i = 0; i < fields.size(); ++i)
            if (SameText(fields[i].Column, "ID"))
                m_id = i;
        for (const TColumnInfo& c : CellarColumns())
            for (size_t i = 0; i < fields.size(); ++i)
                if (SameText(fields[i].Column, c.Name))
                    m_cellar.push_back(i);
        if (m_cellar.size() != CellarColumns().size())
            throw Exception("The cache holds no cellar columns");
    }
    if (change.Kind == TUpdateKind::ukDelete) {
        // A cellar that held no row when the journal opened and got none since has none to lose.
        // (The deleted row's own values do not tell: an identical wine may have given the row.)
        if (!m_mayHoldRows)
            return false;
        // An identical wine (same ID) left behind still owns the row.
        FbStatement& del = Statement(m_deleteUnshared, tra, DeleteUnsharedCellarSql);
        const std::string_view key = Trimmed(Value(change.OldValues[m_id]));
        del.SetText(0, key);
        del.SetText(1, key);
        del.Execute(tra);
        return false;
    }
    bool changed = change.Kind == TUpdateKind::ukModify &&
                   Value(change.OldValues[m_id]) != Value(change.NewValues[m_id]);
    bool any = false;
    for (const size_t i : m_cellar) {
        const std::string_view now = Trimmed(Value(change.NewValues[i]));
        any = any || !now.empty();
        const std::string_view before =
            change.Kind == TUpdateKind::ukInsert ? std::string_view() : Trimmed(Value(change.OldValues[i]));
        changed = changed || now != before;
    }
    if (!changed)
        return false;
    const std::string_view key = Trimmed(Value(change.NewValues[m_id]));
    if (!any) {
        FbStatement& del = Statement(m_delete, tra, DeleteCellarSql);
        del.SetText(0, key);
        del.Execute(tra);
        return false;
    }
    FbStatement& upsert = Statement(m_upsert, tra, UpsertCellarSql);
    upsert.SetText(0, key);
    for (size_t c = 0; c < m_cellar.size(); ++c) {
        const std::string_view value = Trimmed(Value(change.NewValues[m_cellar[c]]));
        if (value.empty())
            upsert.SetNull(static_cast<int>(c + 1));
        else
            upsert.SetText(static_cast<int>(c + 1), value);
    }
    upsert.Execute(tra);
    m_mayHoldRows = true;
    return true;
}

void TCellarWriter::SettleBottles(std::string_view wineId, FbTransaction& tra) {
    if (!m_att)
        return;
    FbStatement& settle = Statement(m_settle, tra, SettleBottlesSql);
    settle.SetText(0, Trimmed(wineId));
    settle.Execute(tra);
}

void TCellarWriter::SettleBottles(const TDeltaRecord& change, FbTransaction& tra) {
    if (m_att && m_id < change.NewValues.size())
        SettleBottles(Value(change.NewValues[m_id]), tra);
}

std::string DrinkWindowText(std::string_view from, std::string_view to) {
    from = Trimmed(from);
    to = Trimmed(to);
    if (from.empty() && to.empty())
        return {};
    return std::string(from) + "\xE2\x80\x93" + std::string(to);
}
