#pragma once

#include "platform/db/Packet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;
class FbCursor;
class FbStatement;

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

    /// A column of another table read beside each row, as text of at most Length bytes.
    struct TJoinedColumn {
        std::string Name;
        int Length = 0;
    };
    /// Columns of JoinTable read with each row in the same pass (a left join on JoinKey, which
    /// both tables have): NULL where JoinTable holds no row for it. While JoinTable is empty the
    /// table is read alone.
    std::string JoinTable;
    std::string JoinKey;
    std::vector<TJoinedColumn> JoinedColumns;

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
    /// Reads the rows whose `keyColumn` equals `value` into `sink`, as ReadAll reads them (same
    /// columns, same join). The statement is kept for the next read by the same column, and made
    /// afresh on a new attachment.
    void ReadWhere(const std::string& keyColumn, const std::string& value, TPacketSink& sink);

private:
    std::string SelectSql() const;
    /// Opens the table when needed and drops a kept statement of an earlier attachment.
    void Ready();
    bool m_active = false;
    std::vector<TColumnInfo> m_columns;
    std::string m_whereColumn;
    std::unique_ptr<FbStatement> m_where;
    uint64_t m_whereGeneration = 0;
};
