#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class TIBTransaction;
class FbAttachment;
struct FbClient;

/// A connection to a Firebird database: a plain path opens the file with the embedded engine,
/// "host:path" reaches a server. Creating the component loads the client library.
class TIBDatabase {
public:
    /// Raises ELibraryError with the loader's message when the client library cannot be loaded.
    TIBDatabase();
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    /// Name of the client library that every connection component loads.
    static void SetClientLibraryName(const std::string& name);
    static const std::string& ClientLibraryName();

    std::string Name;
    std::string DatabaseName;
    /// "user_name=..." and "password=..." lines; "connect_timeout=N" (seconds) bounds how long an
    /// attach to a server waits for it.
    std::vector<std::string> Params;
    bool LoginPrompt = false;
    int SQLDialect = 3;
    /// Page cache of the embedded engine for this database, in pages; 0 leaves the engine's
    /// default. A server keeps its own.
    int PageBuffers = 0;

    bool Connected() const;
    /// Attaches with the parameter list, never showing a login dialog; raises EIBError.
    void SetConnected(bool value);

    FbClient& Client() const { return *m_client; }
    FbAttachment& Attachment() const;
    /// Counts the attachments made: statements prepared on an earlier one are not to be used
    /// (an address alone may come back for a new attachment).
    uint64_t Generation() const { return m_generation; }
    /// Drops a connection that is lost (the server gone, the watchdog fired) without waiting on it:
    /// its transactions end quietly; Connected() is then false and SetConnected(true) attaches anew.
    void DropLostConnection() noexcept;

private:
    friend class TIBTransaction;
    FbClient* m_client;
    std::unique_ptr<FbAttachment> m_attachment;
    std::vector<TIBTransaction*> m_transactions;
    uint64_t m_generation = 0;
};

/// True when `e` says that the connection to the server is gone (a network error, the server shut
/// down, the attachment broken by a watchdog): nothing on it works until it is made anew.
bool IBConnectionLost(const std::exception& e);

enum class TTransactionAction { TARollback, TACommit, TACommitRetaining, TARollbackRetaining };

class FbTransaction;

/// One transaction on a database; when the component ends, an active transaction ends with
/// DefaultAction.
class TIBTransaction {
public:
    TIBTransaction();
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    std::string Name;
    /// Transaction parameters, one per line as in IBX: "read_committed", "rec_version",
    /// "concurrency", "read", "write", "wait", "nowait", "lock_timeout=N". None: the client's
    /// defaults (snapshot, wait, read-write).
    std::vector<std::string> Params;
    TTransactionAction DefaultAction = TTransactionAction::TACommit;
    TIBDatabase* DefaultDatabase() const { return m_database; }
    void SetDefaultDatabase(TIBDatabase* database);

    bool InTransaction() const;
    void StartTransaction();
    void Commit();
    /// Makes the work so far durable and keeps the transaction open.
    void CommitRetaining();
    void Rollback();

    FbTransaction& Handle() const;

private:
    friend class TIBDatabase;
    void EndWithDefaultAction() noexcept;
    TIBDatabase* m_database = nullptr;
    std::unique_ptr<FbTransaction> m_transaction;
};
