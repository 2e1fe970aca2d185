#pragma once

// Thin RAII owners over the Firebird client's C++ interface. Every call is checked; a failure
// raises EIBError carrying the client's own text. Only the platform's database components and the
// database tool use these directly.

#include "platform/core/DynLib.h"
#include "platform/db/Packet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IMaster;
class IUtil;
class IProvider;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IStatus;
} // namespace Firebird

/// The loaded client library (one per library name for the process).
struct FbClient {
    /// Loads `libraryName` once; raises ELibraryError with the loader's message.
    static FbClient& Load(const std::string& libraryName);

    std::unique_ptr<TDynLib> Library;
    Firebird::IMaster* Master = nullptr;
    Firebird::IUtil* Util = nullptr;
    Firebird::IProvider* Provider = nullptr;
};

class FbTransaction;

class FbAttachment {
public:
    /// Attaches to `path` (plain path: embedded engine; "host:path": server).
    static std::unique_ptr<FbAttachment> Attach(FbClient& client, const std::string& path,
                                                const std::string& user, const std::string& password);
    /// Creates a new database file (dialect 3, no character set) and attaches to it.
    static std::unique_ptr<FbAttachment> Create(FbClient& client, const std::string& path,
                                                const std::string& user, const std::string& password);
    ~FbAttachment();
    /// Detaches; raises on failure (the destructor only releases).
    void Detach();

    /// Runs a statement without parameters or results (DDL, SAVEPOINT ...).
    void Execute(FbTransaction& tra, const std::string& sql);

    FbClient& Client() const { return m_client; }
    Firebird::IAttachment* Handle() const { return m_att; }

private:
    FbAttachment(FbClient& client, Firebird::IAttachment* att) : m_client(client), m_att(att) {}
    FbClient& m_client;
    Firebird::IAttachment* m_att;
};

class FbTransaction {
public:
    /// Starts a transaction with the client's defaults (snapshot, wait, read-write).
    explicit FbTransaction(FbAttachment& att);
    ~FbTransaction(); ///< rolls back when still active
    bool Active() const { return m_tra != nullptr; }
    void Commit();
    void CommitRetaining();
    void Rollback();
    FbAttachment& Attachment() const { return m_att; }
    Firebird::ITransaction* Handle() const { return m_tra; }

private:
    FbAttachment& m_att;
    Firebird::ITransaction* m_tra = nullptr;
};

class FbCursor;

/// A prepared statement with parameters; texts go unpadded as VARCHAR, BLOB parameters as text.
class FbStatement {
public:
    FbStatement(FbAttachment& att, FbTransaction& tra, const std::string& sql);
    ~FbStatement();

    int ParamCount() const;
    void SetNull(int index);
    void SetText(int index, std::string_view text);
    /// Whole days since 30 December 1899.
    void SetDate(int index, int days);
    /// Writes `text` into a new BLOB (in `tra`) and binds its id.
    void SetBlob(int index, FbTransaction& tra, std::string_view text);

    /// Runs a statement that returns no rows; the number of rows it touched.
    uint64_t Execute(FbTransaction& tra);
    /// Opens the statement's result set.
    std::unique_ptr<FbCursor> Open(FbTransaction& tra);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

/// A forward-only result set.
class FbCursor {
public:
    ~FbCursor();
    const std::vector<TColumnInfo>& Columns() const;
    /// Next row; false at the end.
    bool Fetch();
    /// The current row's values; text and BLOB values stay valid until the next Fetch.
    const std::vector<TColumnValue>& Values() const;

    struct Impl;
    explicit FbCursor(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

/// Identifier in double quotes, embedded quotes doubled.
std::string QuoteIdentifier(std::string_view name);
