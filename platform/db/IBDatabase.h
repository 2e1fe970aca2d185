#pragma once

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
    /// "user_name=..." and "password=..." lines.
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

private:
    friend class TIBTransaction;
    FbClient* m_client;
    std::unique_ptr<FbAttachment> m_attachment;
    std::vector<TIBTransaction*> m_transactions;
};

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
