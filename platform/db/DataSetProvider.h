#pragma once

#include "platform/db/Packet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TIBTable;
class FbStatement;
class FbTransaction;

/// Serves a client dataset from a table: all rows in one packet, and the change log written back
/// as SQL with quoted identifiers and parameters (update mode where-all). An update or delete
/// changes exactly one row or is refused, even where the table holds rows alike in every compared
/// column. Every apply that writes something is committed at once with commit retaining, so it
/// survives the process. A change refused because another transaction changed its row first is
/// marked as a conflict.
class TDataSetProvider : public IRecordProvider {
public:
    TDataSetProvider();
    ~TDataSetProvider() override;

    std::string Name;
    TIBTable* DataSet = nullptr;
    /// Called after the table took each change, undone with it when refused, to write what
    /// belongs with it elsewhere (another table's row) in the same transaction. An exception refuses
    /// the change: the table's part is undone with it, and its message is the change's.
    std::function<void(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                       FbTransaction& tra)>
        AfterChange;

    void GetRecords(TPacketSink& sink) override;
    void GetRecordsWhere(const std::string& keyColumn, const std::string& value, TPacketSink& sink) override;
    std::vector<TApplyResult> ApplyDelta(const std::vector<TDeltaField>& fields,
                                         const std::vector<TDeltaRecord>& delta) override;

private:
    /// A statement and where its parameters come from.
    struct TStatement {
        std::string Sql;
        std::unique_ptr<FbStatement> Prepared;       ///< made when first needed
        std::vector<std::pair<size_t, bool>> Params; ///< field, and whether its old value
    };
    /// The statements of one shape of change.
    struct TPlan {
        bool Made = false;
        TStatement Change;    ///< no text when the change writes nothing
        TStatement FindAlike; ///< the rows Change finds: their keys and the memos it leaves out
        TStatement ByKey;     ///< Change made to one row by its key (the last parameter)
    };
    TPlan& PlanFor(const std::vector<TDeltaField>& fields, const TDeltaRecord& rec);
    FbStatement& Prepare(TStatement& statement);
    /// Of the rows alike in every compared column that `rec` finds, changes the first whose memos
    /// are also the ones `rec` was read with; the number of rows changed (0 or 1).
    uint64_t ChangeOneAlike(TPlan& plan, const std::vector<TDeltaField>& fields, const TDeltaRecord& rec);

    /// Forgets every statement prepared on an earlier attachment.
    void DropStaleStatements();

    uint64_t m_planFieldsHash = 0;                  ///< of the fields the plans were made for
    std::unordered_map<std::string, TPlan> m_plans; ///< by ShapeOf the change
    /// The savepoint around an update or delete that follows uncommitted work, prepared once: made
    /// afresh per change, these statements cost more than the change itself on an indexed table.
    TStatement m_savepoint;
    TStatement m_rollbackToSavepoint;
    uint64_t m_preparedGeneration = 0; ///< of the attachment the statements were prepared on
};
