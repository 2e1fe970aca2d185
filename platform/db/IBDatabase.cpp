#include "platform/db/IBDatabase.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"

#include <algorithm>
#include <ibase.h>

namespace {
std::string& LibraryName() {
#ifdef _WIN32
    static std::string name = "fbclient.dll";
#else
    static std::string name = "libfbclient.so.2";
#endif
    return name;
}

// Value of "key=value" in a parameter list, key compared ignoring case.
std::string Param(const std::vector<std::string>& params, std::string_view key) {
    for (const auto& line : params) {
        auto eq = line.find('=');
        if (eq != std::string::npos && SameText(Trim(line.substr(0, eq)), key))
            return line.substr(eq + 1);
    }
    return {};
}
} // namespace

void TIBDatabase::SetClientLibraryName(const std::string& name) {
    LibraryName() = name;
}
const std::string& TIBDatabase::ClientLibraryName() {
    return LibraryName();
}

TIBDatabase::TIBDatabase() : m_client(&FbClient::Load(ClientLibraryName())) {}

TIBDatabase::~TIBDatabase() {
    for (TIBTransaction* t : m_transactions) {
        t->EndWithDefaultAction();
        t->m_database = nullptr;
    }
}

bool TIBDatabase::Connected() const {
    return m_attachment != nullptr;
}

void TIBDatabase::SetConnected(bool value) {
    if (value == Connected())
        return;
    if (value) {
        if (DatabaseName.empty())
            throw EIBError("Database name is missing");
        const std::string timeout = Trim(Param(Params, "connect_timeout"));
        const int seconds = timeout.empty() ? 0 : StrToIntDef(timeout, -1);
        if (seconds < 0)
            throw EIBError("Invalid connect_timeout '" + timeout + "'");
        m_attachment = FbAttachment::Attach(*m_client, DatabaseName, Param(Params, "user_name"),
                                            Param(Params, "password"), PageBuffers, seconds);
        ++m_generation;
    } else {
        for (TIBTransaction* t : m_transactions)
            t->EndWithDefaultAction();
        m_attachment->Detach();
        m_attachment.reset();
    }
}

void TIBDatabase::DropLostConnection() noexcept {
    if (!m_attachment)
        return;
    // Broken first, so that the rollbacks and the detach below fail at once instead of waiting for
    // a server that may never answer.
    m_attachment->Abort();
    for (TIBTransaction* t : m_transactions)
        t->m_transaction.reset();
    m_attachment.reset();
}

FbAttachment& TIBDatabase::Attachment() const {
    if (!m_attachment)
        throw EIBError("Database not connected");
    return *m_attachment;
}

bool IBConnectionLost(const std::exception& e) {
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib)
        return false;
    // The remote client's words for a socket that failed or was closed (a broken connection gives
    // the read or write error alone; one that cannot be made, isc_network_error and its cause; a
    // server that accepts but never answers, isc_connect_reject), and the server's for an
    // attachment or database it shut down.
    static constexpr long kLost[] = {isc_network_error,   isc_net_read_err,        isc_net_write_err,
                                     isc_net_connect_err, isc_net_lookup_err,      isc_lost_db_connection,
                                     isc_conn_lost,       isc_att_shutdown,        isc_shutdown,
                                     isc_shutinprog,      isc_net_server_shutdown, isc_connect_reject};
    for (long code : kLost)
        if (ib->HasIBErrorCode(code))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------

TIBTransaction::TIBTransaction() = default;

TIBTransaction::~TIBTransaction() {
    EndWithDefaultAction();
    SetDefaultDatabase(nullptr);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
    if (m_database) {
        auto& list = m_database->m_transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_database = database;
    if (m_database)
        m_database->m_transactions.push_back(this);
}

bool TIBTransaction::InTransaction() const {
    return m_transaction && m_transaction->Active();
}

void TIBTransaction::StartTransaction() {
    if (InTransaction())
        throw EIBError("Transaction is active");
    if (!m_database)
        throw EIBError("Database not assigned");
    m_transaction = std::make_unique<FbTransaction>(m_database->Attachment(), Params);
}

void TIBTransaction::Commit() {
    Handle().Commit();
    m_transaction.reset();
}

void TIBTransaction::CommitRetaining() {
    Handle().CommitRetaining();
}

void TIBTransaction::Rollback() {
    Handle().Rollback();
    m_transaction.reset();
}

FbTransaction& TIBTransaction::Handle() const {
    if (!InTransaction())
        throw EIBError("Transaction is not active");
    return *m_transaction;
}

void TIBTransaction::EndWithDefaultAction() noexcept {
    if (!InTransaction())
        return;
    try {
        switch (DefaultAction) {
        case TTransactionAction::TACommit:
        case TTransactionAction::TACommitRetaining:
            Commit();
            break;
        default:
            Rollback();
            break;
        }
    } catch (...) {
        // Ending cannot report: every apply was already committed retaining, so nothing is lost here.
    }
    m_transaction.reset();
}
