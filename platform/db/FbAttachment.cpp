#include "platform/db/FbAttachment.h"

#include "platform/db/FbStatus.h"

#include <vector>

using namespace Firebird;

namespace {

std::vector<unsigned char> Dpb(FbClient& client, const std::string& user, const std::string& password,
                               bool create, int pageBuffers = 0) {
    return FbCall(client, [&](ThrowStatusWrapper* st) {
        FbDisposable<IXpbBuilder> dpb(client.Util->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
        // No lc_ctype: texts travel as the program's bytes, untouched.
        if (!user.empty())
            dpb->insertString(st, isc_dpb_user_name, user.c_str());
        if (!password.empty())
            dpb->insertString(st, isc_dpb_password, password.c_str());
        if (pageBuffers > 0)
            dpb->insertString(st, isc_dpb_config,
                              ("DefaultDbCachePages = " + std::to_string(pageBuffers)).c_str());
        if (create) {
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(st, isc_dpb_page_size, 8192);
        }
        const unsigned char* buf = dpb->getBuffer(st);
        return std::vector<unsigned char>(buf, buf + dpb->getBufferLength(st));
    });
}

struct Detacher {
    template <class S> void operator()(IAttachment* att, S* st) const { att->detach(st); }
};
struct RollingBack {
    template <class S> void operator()(ITransaction* tra, S* st) const { tra->rollback(st); }
};

} // namespace

bool FbIsServerPath(const std::string& path) {
    // A file name may hold a colon, but not before its first slash.
    const size_t colon = path.find(':');
    return path.find("://") != std::string::npos || (colon != std::string::npos && colon < path.find('/'));
}

std::unique_ptr<FbAttachment> FbAttachment::Attach(FbClient& client, const std::string& path,
                                                   const std::string& user, const std::string& password,
                                                   int pageBuffers) {
    auto dpb = Dpb(client, user, password, false, FbIsServerPath(path) ? 0 : pageBuffers);
    IAttachment* att = FbCall(client, [&](ThrowStatusWrapper* st) {
        return client.Provider->attachDatabase(st, path.c_str(), static_cast<unsigned>(dpb.size()),
                                               dpb.data());
    });
    return std::unique_ptr<FbAttachment>(new FbAttachment(client, att));
}

std::unique_ptr<FbAttachment> FbAttachment::Create(FbClient& client, const std::string& path,
                                                   const std::string& user, const std::string& password) {
    auto dpb = Dpb(client, user, password, true);
    IAttachment* att = FbCall(client, [&](ThrowStatusWrapper* st) {
        return client.Provider->createDatabase(st, path.c_str(), static_cast<unsigned>(dpb.size()),
                                               dpb.data());
    });
    return std::unique_ptr<FbAttachment>(new FbAttachment(client, att));
}

FbAttachment::~FbAttachment() {
    FbEndQuietly(m_client, m_att, Detacher{});
}

void FbAttachment::Detach() {
    if (!m_att)
        return;
    FbCall(m_client, [&](ThrowStatusWrapper* st) { m_att->detach(st); });
    m_att = nullptr;
}

void FbAttachment::Execute(FbTransaction& tra, const std::string& sql) {
    FbCall(m_client, [&](ThrowStatusWrapper* st) {
        m_att->execute(st, tra.Handle(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    });
}

// ---------------------------------------------------------------------------------------------------

FbTransaction::FbTransaction(FbAttachment& att) : m_att(att) {
    m_tra = FbCall(att.Client(),
                   [&](ThrowStatusWrapper* st) { return att.Handle()->startTransaction(st, 0, nullptr); });
}

FbTransaction::~FbTransaction() {
    FbEndQuietly(m_att.Client(), m_tra, RollingBack{});
}

void FbTransaction::Commit() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->commit(st); });
    m_tra = nullptr;
}

void FbTransaction::CommitRetaining() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->commitRetaining(st); });
}

void FbTransaction::Rollback() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->rollback(st); });
    m_tra = nullptr;
}
