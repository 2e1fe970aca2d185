#pragma once

// The floors' own road to the database: the Firebird client's interfaces called directly, with
// nothing of the program's data layer in between, so that a floor stays the plain work whatever
// that layer becomes. Failures raise std::runtime_error with the client's text.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IAttachment;
class IMaster;
class IMessageMetadata;
class IStatement;
class ITransaction;
class IUtil;
} // namespace Firebird

namespace plain {

/// One value of a fetched row; texts without the pad blanks of fixed-width columns, a text BLOB
/// read whole. Valid until the next row.
struct TValue {
    bool IsNull = true;
    bool IsDate = false;
    std::string_view Text;
    int IscDate = 0; ///< days since 17 November 1858
    /// A whole number's bytes in the row (2, 4 or 8); 0 for other types.
    int IntBytes = 0;
    int64_t Int = 0;
};

/// A parameter of a statement: NULL, a text (BLOB parameters take one too), an ISC date or, for a
/// whole-number column, Int.
struct TParam {
    bool IsNull = true;
    std::string_view Text;
    int IscDate = 0;
    int64_t Int = 0;
};

class TTransaction;

/// An attachment through the embedded engine (or a server for "host:path"), as SYSDBA unless
/// told another login (a server checks it; the embedded engine does not).
class TAttachment {
public:
    explicit TAttachment(const std::string& path, const std::string& user = "SYSDBA",
                         const std::string& password = {});
    ~TAttachment(); ///< detaches
    TAttachment(const TAttachment&) = delete;
    TAttachment& operator=(const TAttachment&) = delete;

    /// Runs `sql` with `params` in `tra`; the rows it touched.
    uint64_t Execute(TTransaction& tra, const std::string& sql, const std::vector<TParam>& params = {});
    /// Runs a query, handing each row's values to `row`; the number of rows.
    uint64_t Select(TTransaction& tra, const std::string& sql, const std::vector<TParam>& params,
                    const std::function<void(const std::vector<TValue>&)>& row);

    Firebird::IAttachment* Handle() const { return m_att; }

private:
    Firebird::IAttachment* m_att = nullptr;
};

/// How a transaction sees others' commits.
enum class TIsolation {
    Snapshot,      ///< the engine's default: snapshot, wait, read-write
    ReadCommitted, ///< read committed, record versions, read-write, waiting at most LockTimeout s
};

class TTransaction {
public:
    explicit TTransaction(TAttachment& att, TIsolation isolation = TIsolation::Snapshot,
                          int lockTimeout = 10);
    ~TTransaction(); ///< rolls back when still open
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();
    void CommitRetaining();
    Firebird::ITransaction* Handle() const { return m_tra; }

private:
    Firebird::ITransaction* m_tra = nullptr;
};

/// A statement prepared once and run many times with new values.
class TCommand {
public:
    TCommand(TAttachment& att, TTransaction& tra, const std::string& sql);
    ~TCommand();
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;
    /// Binds `params` (writing BLOBs in `tra`) and runs; the rows touched.
    uint64_t Run(TTransaction& tra, const std::vector<TParam>& params);

private:
    TAttachment& m_att;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IMessageMetadata* m_in = nullptr;
    std::vector<unsigned char> m_buffer;
};

/// A query prepared once and opened many times with new values.
class TQuery {
public:
    TQuery(TAttachment& att, TTransaction& tra, const std::string& sql);
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;
    /// Opens the query with `params` in `tra`, handing each row's values to `row`; the number of rows.
    uint64_t Select(TTransaction& tra, const std::vector<TParam>& params,
                    const std::function<void(const std::vector<TValue>&)>& row);

private:
    TAttachment& m_att;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IMessageMetadata* m_in = nullptr;
    Firebird::IMessageMetadata* m_out = nullptr;
    struct TColumn {
        unsigned Type, SubType, Length, Offset, NullOffset;
    };
    std::vector<TColumn> m_columns;
    std::vector<unsigned char> m_inBuffer;
    std::vector<unsigned char> m_outBuffer;
    std::vector<std::vector<char>> m_blobs;
    std::vector<TValue> m_values;
};

/// True when WINES has an index whose first column is ID.
bool HasIdIndex(TAttachment& att);
/// Adds an ascending index on WINES (ID) unless there is one already; true when it added it.
bool EnsureIdIndex(const std::string& path);

} // namespace plain
