#include "platform/db/DataSetProvider.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBTable.h"

namespace {
const char* const kSavepoint = "KJ_APPLY";

bool SameValue(const TColumnValue& a, const TColumnValue& b, TColumnKind kind) {
    if (a.IsNull != b.IsNull)
        return false;
    if (a.IsNull)
        return true;
    return kind == TColumnKind::ckDate ? a.Days == b.Days : a.Text == b.Text;
}

// A statement's text and the values its parameters take, in order.
struct Sql {
    std::string text;
    std::vector<std::pair<const TColumnValue*, TColumnKind>> params;
};

void AddWhere(Sql& sql, const std::vector<TDeltaField>& fields, const TDeltaRecord& rec) {
    // Where-all: every field that may take part, memos never (BLOBs cannot be compared).
    std::string where;
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (!(f.Flags & pfInWhere) || f.Kind == TColumnKind::ckTextBlob || f.Kind == TColumnKind::ckOther)
            continue;
        where += where.empty() ? " WHERE " : " AND ";
        const TColumnValue& old = rec.OldValues[i];
        if (old.IsNull) {
            where += QuoteIdentifier(f.Column) + " IS NULL";
        } else {
            where += QuoteIdentifier(f.Column) + " = ?";
            sql.params.emplace_back(&old, f.Kind);
        }
    }
    sql.text += where;
}

Sql BuildSql(const std::string& table, const std::vector<TDeltaField>& fields, const TDeltaRecord& rec) {
    Sql sql;
    const std::string quotedTable = QuoteIdentifier(table);
    switch (rec.Kind) {
    case TUpdateKind::ukInsert: {
        std::string cols, marks;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!(fields[i].Flags & pfInUpdate) || fields[i].Kind == TColumnKind::ckOther)
                continue;
            cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(fields[i].Column);
            marks += marks.empty() ? "?" : ", ?";
            sql.params.emplace_back(&rec.NewValues[i], fields[i].Kind);
        }
        sql.text = "INSERT INTO " + quotedTable + " (" + cols + ") VALUES (" + marks + ")";
        break;
    }
    case TUpdateKind::ukModify: {
        std::string set;
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            if (!(f.Flags & pfInUpdate) || f.Kind == TColumnKind::ckOther ||
                SameValue(rec.OldValues[i], rec.NewValues[i], f.Kind))
                continue;
            set += (set.empty() ? "" : ", ") + QuoteIdentifier(f.Column) + " = ?";
            sql.params.emplace_back(&rec.NewValues[i], f.Kind);
        }
        if (set.empty())
            return sql; // nothing changed: nothing to write
        sql.text = "UPDATE " + quotedTable + " SET " + set;
        AddWhere(sql, fields, rec);
        break;
    }
    case TUpdateKind::ukDelete:
        sql.text = "DELETE FROM " + quotedTable;
        AddWhere(sql, fields, rec);
        break;
    }
    return sql;
}
} // namespace

TDataSetProvider::TDataSetProvider() = default;
TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::GetRecords(TPacketSink& sink) {
    if (!DataSet)
        throw EDatabaseError(Name + ": Missing data provider or data packet");
    DataSet->ReadAll(sink);
}

FbStatement& TDataSetProvider::Prepared(const std::string& sql) {
    auto& slot = m_statements[sql];
    if (!slot)
        slot = std::make_unique<FbStatement>(DataSet->Database->Attachment(), DataSet->Transaction->Handle(), sql);
    return *slot;
}

std::vector<TApplyResult> TDataSetProvider::ApplyDelta(const std::vector<TDeltaField>& fields,
                                                       const std::vector<TDeltaRecord>& delta) {
    if (!DataSet || !DataSet->Database || !DataSet->Transaction)
        throw EDatabaseError(Name + ": Missing data provider or data packet");
    TIBTransaction& transaction = *DataSet->Transaction;
    const bool ownTransaction = !transaction.InTransaction();
    if (ownTransaction)
        transaction.StartTransaction();
    FbAttachment& att = DataSet->Database->Attachment();
    FbTransaction& tra = transaction.Handle();

    std::vector<TApplyResult> results(delta.size());
    bool wrote = false;
    for (size_t r = 0; r < delta.size(); ++r) {
        const TDeltaRecord& rec = delta[r];
        Sql sql = BuildSql(DataSet->TableName, fields, rec);
        if (sql.text.empty()) {
            results[r].Applied = true;
            continue;
        }
        // A where-all statement on a table without a key may find no row or several: either way the
        // change is refused and undone, never applied to the wrong rows.
        const bool guarded = rec.Kind != TUpdateKind::ukInsert;
        if (guarded)
            att.Execute(tra, std::string("SAVEPOINT ") + kSavepoint);
        try {
            FbStatement& stmt = Prepared(sql.text);
            for (size_t p = 0; p < sql.params.size(); ++p) {
                const TColumnValue& v = *sql.params[p].first;
                int index = static_cast<int>(p);
                if (v.IsNull)
                    stmt.SetNull(index);
                else if (sql.params[p].second == TColumnKind::ckDate)
                    stmt.SetDate(index, v.Days);
                else if (sql.params[p].second == TColumnKind::ckTextBlob)
                    stmt.SetBlob(index, tra, v.Text);
                else
                    stmt.SetText(index, v.Text);
            }
            uint64_t touched = stmt.Execute(tra);
            if (touched == 1) {
                results[r].Applied = true;
            } else {
                results[r].Message = touched == 0
                                         ? "Record not found or changed by another user"
                                         : "The change matched " + std::to_string(touched) +
                                               " identical records and was undone";
            }
        } catch (const EIBError& e) {
            results[r].Message = e.Message();
        }
        if (guarded) {
            if (results[r].Applied)
                att.Execute(tra, std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
            else
                att.Execute(tra, std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        }
        wrote = wrote || results[r].Applied;
    }
    // Every apply is made durable at once; the run's transaction stays open.
    if (ownTransaction)
        transaction.Commit();
    else if (wrote)
        transaction.CommitRetaining();
    return results;
}
