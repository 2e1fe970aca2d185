#pragma once

#include "platform/db/Packet.h"

#include <map>
#include <memory>
#include <string>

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
    FbStatement& Prepared(const std::string& sql);
    std::map<std::string, std::unique_ptr<FbStatement>> m_statements;
};
