#pragma once

#include "platform/db/Packet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TIBTable;
class FbStatement;

/// Serves a client dataset from a table: all rows in one packet, and the change log written back
/// as SQL with quoted identifiers and parameters (update mode where-all). Every apply that writes
/// something is committed at once with commit retaining, so it survives the process.
class TDataSetProvider : public IRecordProvider {
public:
    TDataSetProvider();
    ~TDataSetProvider() override;

    std::string Name;
    TIBTable* DataSet = nullptr;

    void GetRecords(TPacketSink& sink) override;
    std::vector<TApplyResult> ApplyDelta(const std::vector<TDeltaField>& fields,
                                         const std::vector<TDeltaRecord>& delta) override;

private:
    /// A change's prepared statement and where its parameters come from.
    struct TPlan {
        bool Made = false;
        std::unique_ptr<FbStatement> Statement;      ///< none when the change writes nothing
        std::vector<std::pair<size_t, bool>> Params; ///< field, and whether its old value
    };
    TPlan& PlanFor(const std::vector<TDeltaField>& fields, const TDeltaRecord& rec);

    uint64_t m_planFieldsHash = 0;                  ///< of the fields the plans were made for
    std::unordered_map<std::string, TPlan> m_plans; ///< by ShapeOf the change
};
