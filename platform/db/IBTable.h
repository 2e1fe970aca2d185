#pragma once

#include "platform/db/Packet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;
class FbCursor;

/// Reads a whole table inside a transaction.
class TIBTable {
public:
    TIBTable();
    ~TIBTable();
    TIBTable(const TIBTable&) = delete;
    TIBTable& operator=(const TIBTable&) = delete;

    std::string Name;
    TIBDatabase* Database = nullptr;
    TIBTransaction* Transaction = nullptr;
    std::string TableName;

    bool Active() const { return m_active; }
    /// Opening checks the table in the transaction, starting the transaction when needed.
    void SetActive(bool value);

    /// Columns of the open table, in table order.
    const std::vector<TColumnInfo>& Columns() const { return m_columns; }
    /// The number of rows in the table, asked of the database in the transaction (a whole count,
    /// so only worth it when it is shown).
    int64_t RecordCount();
    /// Reads every row of the table into `sink`.
    void ReadAll(TPacketSink& sink);

private:
    bool m_active = false;
    std::vector<TColumnInfo> m_columns;
};
