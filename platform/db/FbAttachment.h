#pragma once

// An attachment to a database and the transactions on it.

#include <memory>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

struct FbClient;
class FbTransaction;

/// One attachment; detached when it goes (quietly released when the detach fails).
class FbAttachment {
public:
    /// Attaches to `path` (plain path: embedded engine; "host:path": server). `pageBuffers` sets the
    /// embedded engine's page cache for the database, in pages (0: the engine's default); a server
    /// keeps the cache it was set up with. `connectTimeout` (seconds, 0: the client's default)
    /// bounds how long reaching a server may take.
    static std::unique_ptr<FbAttachment> Attach(FbClient& client, const std::string& path,
                                                const std::string& user, const std::string& password,
                                                int pageBuffers = 0, int connectTimeout = 0);
    /// Creates a new database file (dialect 3, no character set) and attaches to it.
    static std::unique_ptr<FbAttachment> Create(FbClient& client, const std::string& path,
                                                const std::string& user, const std::string& password);
    ~FbAttachment();
    FbAttachment(const FbAttachment&) = delete;
    FbAttachment& operator=(const FbAttachment&) = delete;
    /// Detaches; raises on failure (the destructor only releases).
    void Detach();

    /// Breaks the connection at once (the client's forced abort), also while another thread waits
    /// in a call on it: that call and every later one fail with the client's network error. Safe
    /// from any thread; never raises.
    void Abort() noexcept;

    /// Runs a statement without parameters or results (DDL, SAVEPOINT ...).
    void Execute(FbTransaction& tra, const std::string& sql);

    FbClient& Client() const { return m_client; }
    Firebird::IAttachment* Handle() const { return m_att; }

private:
    FbAttachment(FbClient& client, Firebird::IAttachment* att) : m_client(client), m_att(att) {}
    FbClient& m_client;
    Firebird::IAttachment* m_att;
};

/// True when `path` names a database on a server ("host:path", "inet://host/path"), not a file
/// for the embedded engine.
bool FbIsServerPath(const std::string& path);

/// One transaction; rolled back when it goes still active.
class FbTransaction {
public:
    /// Starts a transaction with the client's defaults (snapshot, wait, read-write).
    explicit FbTransaction(FbAttachment& att);
    /// Starts a transaction with IBX-style parameters (TIBTransaction::Params); none: the defaults.
    /// An unknown parameter raises EIBError before anything starts.
    FbTransaction(FbAttachment& att, const std::vector<std::string>& params);
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;
    bool Active() const { return m_tra != nullptr; }
    void Commit();
    void CommitRetaining();
    void Rollback();
    /// Undoes the work so far and keeps the transaction open.
    void RollbackRetaining();
    /// True when a statement that may write ran since the transaction started or last ended its
    /// work (commit or rollback, retaining or not): only then does a rollback undo more than the
    /// caller's own change. Plain SELECTs do not count.
    bool HoldsWrites() const { return m_holdsWrites; }
    /// Called before a statement that may write runs in this transaction.
    void NoteWrite() { m_holdsWrites = true; }
    FbAttachment& Attachment() const { return m_att; }
    Firebird::ITransaction* Handle() const { return m_tra; }

private:
    FbAttachment& m_att;
    Firebird::ITransaction* m_tra = nullptr;
    bool m_holdsWrites = false;
};
