#include "platform/db/FbAttachment.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbStatus.h"

#include <algorithm>
#include <string_view>
#include <vector>

using namespace Firebird;

namespace {

std::vector<unsigned char> Dpb(FbClient& client, const std::string& user, const std::string& password,
                               bool create, int pageBuffers = 0, int connectTimeout = 0) {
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
        if (connectTimeout > 0)
            dpb->insertInt(st, isc_dpb_connect_timeout, connectTimeout);
        if (create) {
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(st, isc_dpb_page_size, 8192);
        }
        const unsigned char* buf = dpb->getBuffer(st);
        return std::vector<unsigned char>(buf, buf + dpb->getBufferLength(st));
    });
}

// The transaction parameter block of IBX-style lines; raises on a line it does not know.
std::vector<unsigned char> Tpb(FbClient& client, const std::vector<std::string>& params) {
    struct Flag {
        const char* name;
        unsigned char tag;
    };
    static constexpr Flag kFlags[] = {{"read_committed", isc_tpb_read_committed},
                                      {"rec_version", isc_tpb_rec_version},
                                      {"no_rec_version", isc_tpb_no_rec_version},
                                      {"concurrency", isc_tpb_concurrency},
                                      {"consistency", isc_tpb_consistency},
                                      {"read", isc_tpb_read},
                                      {"write", isc_tpb_write},
                                      {"wait", isc_tpb_wait},
                                      {"nowait", isc_tpb_nowait}};
    return FbCall(client, [&](ThrowStatusWrapper* st) {
        FbDisposable<IXpbBuilder> tpb(client.Util->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0));
        for (const std::string& line : params) {
            const std::string text = Trim(line);
            if (text.empty())
                continue;
            const size_t eq = text.find('=');
            const std::string name = Trim(text.substr(0, eq));
            if (eq != std::string::npos && SameText(name, "lock_timeout")) {
                const int seconds = StrToIntDef(Trim(text.substr(eq + 1)), -1);
                if (seconds < 0)
                    throw EIBError("Invalid transaction parameter '" + text + "'");
                tpb->insertInt(st, isc_tpb_lock_timeout, seconds);
                continue;
            }
            const Flag* flag = nullptr;
            for (const Flag& f : kFlags)
                if (eq == std::string::npos && SameText(name, f.name))
                    flag = &f;
            if (!flag)
                throw EIBError("Unknown transaction parameter '" + text + "'");
            tpb->insertTag(st, flag->tag);
        }
        const unsigned char* buf = tpb->getBuffer(st);
        return std::vector<unsigned char>(buf, buf + tpb->getBufferLength(st));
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
    // A file name may hold a colon, but not before its first slash, except after "host/port".
    const size_t colon = path.find(':');
    if (path.find("://") != std::string::npos)
        return true;
    if (colon == std::string::npos)
        return false;
    const size_t slash = path.find('/');
    if (colon < slash)
        return true;
    const std::string_view port = std::string_view(path).substr(slash + 1, colon - slash - 1);
    return slash > 0 && !port.empty() &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unique_ptr<FbAttachment> FbAttachment::Attach(FbClient& client, const std::string& path,
                                                   const std::string& user, const std::string& password,
                                                   int pageBuffers, int connectTimeout) {
    const bool server = FbIsServerPath(path);
    auto dpb = Dpb(client, user, password, false, server ? 0 : pageBuffers, server ? connectTimeout : 0);
    // The client's timeout covers the server's first answer too: a server that takes the
    // connection and never answers gives isc_connect_reject when it runs out.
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

void FbAttachment::Abort() noexcept {
    if (!m_att)
        return;
    IStatus* raw = m_client.Master->getStatus();
    CheckStatusWrapper status(raw);
    // The remote client closes its socket without a word to the server: nothing here can block.
    m_att->cancelOperation(&status, fb_cancel_abort);
    raw->dispose();
}

void FbAttachment::Execute(FbTransaction& tra, const std::string& sql) {
    tra.NoteWrite();
    FbCall(m_client, [&](ThrowStatusWrapper* st) {
        m_att->execute(st, tra.Handle(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    });
}

// ---------------------------------------------------------------------------------------------------

FbTransaction::FbTransaction(FbAttachment& att) : m_att(att) {
    m_tra = FbCall(att.Client(),
                   [&](ThrowStatusWrapper* st) { return att.Handle()->startTransaction(st, 0, nullptr); });
}

FbTransaction::FbTransaction(FbAttachment& att, const std::vector<std::string>& params) : m_att(att) {
    const auto tpb = Tpb(att.Client(), params);
    // Only the version byte: the client's defaults, as without a block.
    const unsigned length = tpb.size() > 1 ? static_cast<unsigned>(tpb.size()) : 0;
    m_tra = FbCall(att.Client(), [&](ThrowStatusWrapper* st) {
        return att.Handle()->startTransaction(st, length, length ? tpb.data() : nullptr);
    });
}

FbTransaction::~FbTransaction() {
    FbEndQuietly(m_att.Client(), m_tra, RollingBack{});
}

void FbTransaction::Commit() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->commit(st); });
    m_tra = nullptr;
    m_holdsWrites = false;
}

void FbTransaction::CommitRetaining() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->commitRetaining(st); });
    m_holdsWrites = false;
}

void FbTransaction::Rollback() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->rollback(st); });
    m_tra = nullptr;
    m_holdsWrites = false;
}

void FbTransaction::RollbackRetaining() {
    FbCall(m_att.Client(), [&](ThrowStatusWrapper* st) { m_tra->rollbackRetaining(st); });
    m_holdsWrites = false;
}
