#include "platform/db/DataSetProvider.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBTable.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {
const char* const kSavepoint = "KJ_APPLY";

// The engine's codes (iberror.h) for a row another transaction changed first: the update
// conflict, and the deadlock or lock conflict that it comes wrapped in.
constexpr long kDeadlock = 335544336;
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;

bool IsConflict(const EIBError& e) {
    return e.HasIBErrorCode(kDeadlock) || e.HasIBErrorCode(kLockConflict) ||
           e.HasIBErrorCode(kUpdateConflict);
}

bool SameValue(const TColumnValue& a, const TColumnValue& b, TColumnKind kind) {
    if (a.IsNull != b.IsNull)
        return false;
    if (a.IsNull)
        return true;
    return kind == TColumnKind::ckDate ? a.Days == b.Days : a.Text == b.Text;
}

// A statement's text and where its parameters take their values from: per parameter, the field
// and whether its old value (WHERE) or its new one (INSERT, SET).
struct Sql {
    std::string text;
    std::vector<std::pair<size_t, bool>> params;
};

bool InSet(const TDeltaField& f) {
    return (f.Flags & pfInUpdate) && f.Kind != TColumnKind::ckOther;
}

// Where-all: every field that may take part, memos never (BLOBs cannot be compared).
bool InWhere(const TDeltaField& f) {
    return (f.Flags & pfInWhere) && f.Kind != TColumnKind::ckTextBlob && f.Kind != TColumnKind::ckOther;
}

// What a change's statement text depends on: its kind and, per field, whether it is written and
// whether it is compared. A NULL old value is compared like any other (IS NOT DISTINCT FROM), and a
// group is written whole, so changes of one shape share one statement.
enum TShapeBit { sbWritten = 1, sbCompared = 2 };

bool Changed(const TDeltaField& f, const TDeltaRecord& rec, size_t i) {
    return rec.Kind == TUpdateKind::ukInsert || !SameValue(rec.OldValues[i], rec.NewValues[i], f.Kind);
}

std::string ShapeOf(const std::vector<TDeltaField>& fields, const TDeltaRecord& rec) {
    std::vector<unsigned> changedGroups;
    if (rec.Kind == TUpdateKind::ukModify)
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].WriteGroup != 0 && InSet(fields[i]) && Changed(fields[i], rec, i))
                changedGroups.push_back(fields[i].WriteGroup);
    auto groupChanged = [&](unsigned group) {
        return group != 0 &&
               std::find(changedGroups.begin(), changedGroups.end(), group) != changedGroups.end();
    };
    std::string shape(fields.size() + 1, '\0');
    shape[0] = static_cast<char>('0' + static_cast<int>(rec.Kind));
    for (size_t i = 0; i < fields.size(); ++i) {
        const TDeltaField& f = fields[i];
        int bits = 0;
        if (rec.Kind != TUpdateKind::ukDelete && InSet(f) &&
            (Changed(f, rec, i) || groupChanged(f.WriteGroup)))
            bits |= sbWritten;
        if (rec.Kind != TUpdateKind::ukInsert && InWhere(f))
            bits |= sbCompared;
        shape[i + 1] = static_cast<char>('a' + bits);
    }
    return shape;
}

// The clauses of a change of that shape: what it writes (SET or INSERT list) and how it finds its
// row (where-all), each with the parameters it takes.
struct Clauses {
    std::string written, marks, where;
    std::vector<std::pair<size_t, bool>> writtenParams, whereParams;
};

Clauses ClausesOf(const std::vector<TDeltaField>& fields, TUpdateKind kind, const std::string& shape) {
    auto has = [&](size_t i, TShapeBit bit) { return ((shape[i + 1] - 'a') & bit) != 0; };
    Clauses c;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!has(i, sbWritten))
            continue;
        c.written += (c.written.empty() ? "" : ", ") + QuoteIdentifier(fields[i].Column);
        if (kind == TUpdateKind::ukModify)
            c.written += " = ?";
        c.marks += c.marks.empty() ? "?" : ", ?";
        c.writtenParams.emplace_back(i, false);
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!has(i, sbCompared))
            continue;
        // The engine still finds the row through an index on a column compared this way.
        c.where += (c.where.empty() ? " WHERE " : " AND ") + QuoteIdentifier(fields[i].Column) +
                   " IS NOT DISTINCT FROM ?";
        c.whereParams.emplace_back(i, true);
    }
    return c;
}

// The statement of a change of that shape; empty when it writes nothing.
Sql BuildSql(const std::string& table, TUpdateKind kind, const Clauses& c) {
    const std::string quotedTable = QuoteIdentifier(table);
    Sql sql;
    sql.params = c.writtenParams;
    sql.params.insert(sql.params.end(), c.whereParams.begin(), c.whereParams.end());
    switch (kind) {
    case TUpdateKind::ukInsert:
        sql.text = "INSERT INTO " + quotedTable + " (" + c.written + ") VALUES (" + c.marks + ")";
        break;
    case TUpdateKind::ukModify:
        if (c.written.empty())
            return Sql{}; // nothing changed: nothing to write
        sql.text = "UPDATE " + quotedTable + " SET " + c.written + c.where;
        break;
    case TUpdateKind::ukDelete:
        sql.text = "DELETE FROM " + quotedTable + c.where;
        break;
    }
    return sql;
}

// The rows the where-all statement finds, each with its row key and the memos that the match
// leaves out, and the same change made to one row by its key (the key is the last parameter).
std::pair<Sql, Sql> BuildOneOfAlikeSql(const std::string& table, const std::vector<TDeltaField>& fields,
                                       TUpdateKind kind, const Clauses& c) {
    const std::string quotedTable = QuoteIdentifier(table);
    Sql select{"SELECT RDB$DB_KEY", c.whereParams};
    for (const TDeltaField& f : fields)
        if (f.Kind == TColumnKind::ckTextBlob)
            select.text += ", " + QuoteIdentifier(f.Column);
    select.text += " FROM " + quotedTable + c.where;
    Sql byKey{kind == TUpdateKind::ukModify ? "UPDATE " + quotedTable + " SET " + c.written
                                            : "DELETE FROM " + quotedTable,
              c.writtenParams};
    byKey.text += " WHERE RDB$DB_KEY = ?";
    return {select, byKey};
}

// Tells one list of fields from another; statements made for one list serve no other.
uint64_t FieldsHash(const std::vector<TDeltaField>& fields) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    auto add = [&](std::string_view bytes) {
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211ull;
    };
    for (const TDeltaField& f : fields) {
        const unsigned kindAndFlags[] = {static_cast<unsigned>(f.Kind), f.Flags, f.WriteGroup};
        add(f.Column);
        add(std::string_view(reinterpret_cast<const char*>(kindAndFlags), sizeof kindAndFlags));
    }
    return hash;
}
} // namespace

TDataSetProvider::TDataSetProvider() {
    m_savepoint.Sql = std::string("SAVEPOINT ") + kSavepoint;
    m_rollbackToSavepoint.Sql = std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint;
}
TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::GetRecords(TPacketSink& sink) {
    if (!DataSet)
        throw EDatabaseError(Name + ": Missing data provider or data packet");
    DataSet->ReadAll(sink);
}

void TDataSetProvider::GetRecordsWhere(const std::string& keyColumn, const std::string& value,
                                       TPacketSink& sink) {
    if (!DataSet)
        throw EDatabaseError(Name + ": Missing data provider or data packet");
    DataSet->ReadWhere(keyColumn, value, sink);
}

void TDataSetProvider::DropStaleStatements() {
    const uint64_t generation = DataSet->Database->Generation();
    if (generation == m_preparedGeneration)
        return;
    m_plans.clear();
    m_savepoint.Prepared.reset();
    m_rollbackToSavepoint.Prepared.reset();
    m_preparedGeneration = generation;
}

TDataSetProvider::TPlan& TDataSetProvider::PlanFor(const std::vector<TDeltaField>& fields,
                                                   const TDeltaRecord& rec) {
    // The statements were made for one list of fields; another list starts afresh.
    const uint64_t fieldsHash = FieldsHash(fields);
    if (fieldsHash != m_planFieldsHash) {
        m_plans.clear();
        m_planFieldsHash = fieldsHash;
    }
    const std::string shape = ShapeOf(fields, rec);
    TPlan& plan = m_plans[shape];
    if (!plan.Made) {
        const Clauses clauses = ClausesOf(fields, rec.Kind, shape);
        Sql change = BuildSql(DataSet->TableName, rec.Kind, clauses);
        plan.Change.Sql = std::move(change.text);
        plan.Change.Params = std::move(change.params);
        if (!plan.Change.Sql.empty()) {
            Prepare(plan.Change);
            if (rec.Kind != TUpdateKind::ukInsert) {
                auto [findAlike, byKey] = BuildOneOfAlikeSql(DataSet->TableName, fields, rec.Kind, clauses);
                plan.FindAlike.Sql = std::move(findAlike.text);
                plan.FindAlike.Params = std::move(findAlike.params);
                plan.ByKey.Sql = std::move(byKey.text);
                plan.ByKey.Params = std::move(byKey.params);
            }
        }
        plan.Made = true;
    }
    return plan;
}

FbStatement& TDataSetProvider::Prepare(TStatement& statement) {
    if (!statement.Prepared)
        statement.Prepared = std::make_unique<FbStatement>(DataSet->Database->Attachment(),
                                                           DataSet->Transaction->Handle(), statement.Sql);
    return *statement.Prepared;
}

namespace {
// Binds the values a statement takes from `rec`; returns the number of parameters bound.
int Bind(FbStatement& stmt, const std::vector<std::pair<size_t, bool>>& params,
         const std::vector<TDeltaField>& fields, const TDeltaRecord& rec, FbTransaction& tra) {
    for (size_t p = 0; p < params.size(); ++p) {
        const auto [field, old] = params[p];
        const TColumnValue& v = old ? rec.OldValues[field] : rec.NewValues[field];
        const TColumnKind kind = fields[field].Kind;
        const int index = static_cast<int>(p);
        if (v.IsNull)
            stmt.SetNull(index);
        else if (kind == TColumnKind::ckDate)
            stmt.SetDate(index, v.Days);
        else if (kind == TColumnKind::ckTextBlob)
            stmt.SetBlob(index, tra, v.Text);
        else
            stmt.SetText(index, v.Text);
    }
    return static_cast<int>(params.size());
}
} // namespace

uint64_t TDataSetProvider::ChangeOneAlike(TPlan& plan, const std::vector<TDeltaField>& fields,
                                          const TDeltaRecord& rec) {
    FbTransaction& tra = DataSet->Transaction->Handle();
    FbStatement& find = Prepare(plan.FindAlike);
    Bind(find, plan.FindAlike.Params, fields, rec, tra);
    std::string key;
    {
        std::unique_ptr<FbCursor> rows = find.Open(tra);
        while (key.empty() && rows->Fetch()) {
            const std::vector<TColumnValue>& values = rows->Values();
            bool sameMemos = true;
            size_t column = 1; // after the key
            for (size_t i = 0; i < fields.size(); ++i)
                if (fields[i].Kind == TColumnKind::ckTextBlob)
                    sameMemos =
                        SameValue(values[column++], rec.OldValues[i], TColumnKind::ckTextBlob) && sameMemos;
            if (sameMemos)
                key.assign(values[0].Text);
        }
    }
    if (key.empty())
        return 0;
    FbStatement& byKey = Prepare(plan.ByKey);
    byKey.SetText(Bind(byKey, plan.ByKey.Params, fields, rec, tra), key);
    return byKey.Execute(tra);
}

std::vector<TApplyResult> TDataSetProvider::ApplyDelta(const std::vector<TDeltaField>& fields,
                                                       const std::vector<TDeltaRecord>& delta) {
    if (!DataSet || !DataSet->Database || !DataSet->Transaction)
        throw EDatabaseError(Name + ": Missing data provider or data packet");
    TIBTransaction& transaction = *DataSet->Transaction;
    const bool ownTransaction = !transaction.InTransaction();
    if (ownTransaction)
        transaction.StartTransaction();
    FbTransaction& tra = transaction.Handle();
    DropStaleStatements();

    std::vector<TApplyResult> results(delta.size());
    bool wrote = false;
    for (size_t r = 0; r < delta.size(); ++r) {
        const TDeltaRecord& rec = delta[r];
        TPlan* plan = nullptr;
        try {
            plan = &PlanFor(fields, rec);
        } catch (const EIBError& e) {
            results[r].Message = e.Message();
            continue;
        }
        // A change that writes nothing to the table may still write what belongs with it.
        if (plan->Change.Sql.empty() && !AfterChange) {
            results[r].Applied = true; // nothing changed: nothing to write
            continue;
        }
        // A where-all statement on a table without a key may find no row or several: it must end
        // with exactly one row changed, or with none and the change refused. With a further write
        // after it, the table's part must go when that one fails.
        const bool guarded = rec.Kind != TUpdateKind::ukInsert || AfterChange;
        // With nothing uncommitted before it, the change is undone by rolling the transaction back
        // (retaining): one call less per save than a savepoint, which a server feels.
        const bool bySavepoint = guarded && tra.HoldsWrites();
        if (bySavepoint)
            Prepare(m_savepoint).Execute(tra);
        auto undo = [&] {
            if (bySavepoint)
                Prepare(m_rollbackToSavepoint).Execute(tra);
            else
                tra.RollbackRetaining();
        };
        try {
            uint64_t touched = 1;
            if (!plan->Change.Sql.empty()) {
                FbStatement& stmt = Prepare(plan->Change);
                Bind(stmt, plan->Change.Params, fields, rec, tra);
                touched = stmt.Execute(tra);
                if (rec.Kind != TUpdateKind::ukInsert && touched > 1) {
                    // Rows alike in every compared column: undo, and change just one of them.
                    undo();
                    touched = ChangeOneAlike(*plan, fields, rec);
                }
            }
            if (touched == 1) {
                if (AfterChange)
                    AfterChange(fields, rec, tra);
                results[r].Applied = true;
            } else {
                results[r].Message = "Record not found or changed by another user";
                results[r].Conflict = rec.Kind != TUpdateKind::ukInsert;
            }
        } catch (const EIBError& e) {
            results[r].Message = e.Message();
            results[r].Conflict = IsConflict(e);
        } catch (const std::exception& e) {
            results[r].Message = e.what();
        }
        // An applied change keeps its savepoint: the commit below or the next change's savepoint of
        // the same name releases it, which spares every save one call.
        if (guarded && !results[r].Applied)
            undo();
        wrote = wrote || results[r].Applied;
    }
    // Every apply is made durable at once; the run's transaction stays open.
    if (ownTransaction)
        transaction.Commit();
    else if (wrote)
        transaction.CommitRetaining();
    return results;
}
