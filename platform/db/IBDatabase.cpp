#include "platform/db/IBDatabase.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"

#include <algorithm>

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
        m_attachment = FbAttachment::Attach(*m_client, DatabaseName, Param(Params, "user_name"),
                                            Param(Params, "password"), PageBuffers);
    } else {
        for (TIBTransaction* t : m_transactions)
            t->EndWithDefaultAction();
        m_attachment->Detach();
        m_attachment.reset();
    }
}

FbAttachment& TIBDatabase::Attachment() const {
    if (!m_attachment)
        throw EIBError("Database not connected");
    return *m_attachment;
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
    m_transaction = std::make_unique<FbTransaction>(m_database->Attachment());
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
