#include "platform/db/FbServices.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbStatus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <firebird/Interface.h>
#include <thread>
#include <vector>

using namespace Firebird;

namespace {

// A services parameter block built with the client's own builder.
class TSpb {
public:
    TSpb(FbClient& client, unsigned kind) : m_client(client) {
        m_builder.reset(FbCall(client, [&](ThrowStatusWrapper* st) {
            return client.Util->getXpbBuilder(st, kind, nullptr, 0);
        }));
    }
    TSpb& Tag(unsigned char tag) {
        FbCall(m_client, [&](ThrowStatusWrapper* st) { m_builder->insertTag(st, tag); });
        return *this;
    }
    TSpb& String(unsigned char tag, const std::string& value) {
        FbCall(m_client, [&](ThrowStatusWrapper* st) { m_builder->insertString(st, tag, value.c_str()); });
        return *this;
    }
    TSpb& Int(unsigned char tag, int value) {
        FbCall(m_client, [&](ThrowStatusWrapper* st) { m_builder->insertInt(st, tag, value); });
        return *this;
    }
    std::vector<unsigned char> Bytes() {
        return FbCall(m_client, [&](ThrowStatusWrapper* st) {
            const unsigned char* buf = m_builder->getBuffer(st);
            return std::vector<unsigned char>(buf, buf + m_builder->getBufferLength(st));
        });
    }

private:
    FbClient& m_client;
    FbDisposable<IXpbBuilder> m_builder;
};

std::atomic<bool> g_servicesUsed{false};

unsigned Get16(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

unsigned Get32(const unsigned char* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

} // namespace

bool FbServicesUsed() {
    return g_servicesUsed.load();
}

FbServices::FbServices(FbClient& client, const std::string& server, const std::string& user,
                       const std::string& password)
    : m_client(client) {
    g_servicesUsed = true;
    TSpb spb(client, IXpbBuilder::SPB_ATTACH);
    if (!user.empty())
        spb.String(isc_spb_user_name, user);
    if (!password.empty())
        spb.String(isc_spb_password, password);
    const std::vector<unsigned char> bytes = spb.Bytes();
    const std::string name = server.empty() ? "service_mgr" : server + ":service_mgr";
    m_service = FbCall(client, [&](ThrowStatusWrapper* st) {
        return client.Provider->attachServiceManager(st, name.c_str(), static_cast<unsigned>(bytes.size()),
                                                     bytes.data());
    });
}

FbServices::~FbServices() {
    FbEndQuietly(m_client, m_service, [](IService* service, CheckStatusWrapper* st) { service->detach(st); });
}

void FbServices::Run(const std::vector<unsigned char>& spb, const TOutputLine& verbose) {
    FbCall(m_client, [&](ThrowStatusWrapper* st) {
        m_service->start(st, static_cast<unsigned>(spb.size()), spb.data());
    });
    // One line per query; an empty answer that is not "not ready yet" means the service ended.
    // A failure of the action itself comes back as the error of a query.
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> buffer(16384);
    for (;;) {
        CheckStop();
        Query(items, sizeof items, buffer);
        const unsigned char* p = buffer.data();
        if (*p != isc_info_svc_line)
            break;
        ++p;
        const unsigned length = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
        p += 2;
        if (length == 0) {
            if (p[0] == isc_info_data_not_ready)
                continue;
            break;
        }
        if (verbose)
            verbose(std::string(reinterpret_cast<const char*>(p), length));
    }
    WaitUntilStopped(buffer);
}

void FbServices::Query(const unsigned char* items, size_t count, std::vector<unsigned char>& buffer,
                       const std::vector<unsigned char>& send) {
    FbCall(m_client, [&](ThrowStatusWrapper* st) {
        m_service->query(st, static_cast<unsigned>(send.size()), send.empty() ? nullptr : send.data(),
                         static_cast<unsigned>(count), items, static_cast<unsigned>(buffer.size()),
                         buffer.data());
    });
}

void FbServices::CheckStop() const {
    if (m_stop && m_stop->load())
        throw EServiceAbandoned();
}

void FbServices::WaitUntilStopped(std::vector<unsigned char>& buffer) {
    // The last line comes while the service's thread may still be closing the database; what follows
    // (renaming its file, the end of the process) must not overtake it.
    const unsigned char items[] = {isc_info_svc_running};
    for (;;) {
        CheckStop();
        Query(items, sizeof items, buffer);
        if (buffer[0] != isc_info_svc_running)
            return;
        if (Get32(&buffer[1]) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FbServices::Backup(const std::string& database, const std::string& backupFile,
                        const TOutputLine& verbose) {
    TSpb spb(m_client, IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_backup).String(isc_spb_dbname, database).String(isc_spb_bkp_file, backupFile);
    if (verbose)
        spb.Tag(isc_spb_verbose);
    Run(spb.Bytes(), verbose);
}

std::vector<std::string> FbServices::Restore(const std::string& backupFile, const std::string& database,
                                             bool replace, const TOutputLine& verbose) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto checkTarget = [&] {
        if (!fs::exists(database, ec))
            return;
        if (!replace)
            throw EIBError(database + " already exists");
        // Replacing a file that an engine has open would leave it writing to a deleted file: every
        // change made afterwards would be lost without a word.
        if (IsFileLockedByOthers(database))
            throw EIBError(database + " is open in another program; close it first");
    };
    checkTarget();
    const fs::path target(database);
    std::vector<std::string> removed = RemoveLeftovers(target.parent_path().string(), "restoring");
    // The restore writes a new file beside the target; only a complete one takes its place.
    const std::string temporary = TemporaryNameFor(database, "restoring");
    fs::remove(temporary, ec); // a leftover of an ended process that had this one's id
    try {
        TSpb spb(m_client, IXpbBuilder::SPB_START);
        spb.Tag(isc_action_svc_restore)
            .String(isc_spb_bkp_file, backupFile)
            .String(isc_spb_dbname, temporary)
            .Int(isc_spb_options, isc_spb_res_create);
        if (verbose)
            spb.Tag(isc_spb_verbose);
        Run(spb.Bytes(), verbose);
        checkTarget();
        ReplaceFileDurably(temporary, database);
    } catch (...) {
        fs::remove(temporary, ec);
        throw;
    }
    return removed;
}

void FbServices::RestoreFrom(const TBackupReader& read, const std::string& database) {
    TSpb spb(m_client, IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_restore)
        .String(isc_spb_bkp_file, "stdin")
        .String(isc_spb_dbname, database)
        .Int(isc_spb_options, isc_spb_res_create);
    const std::vector<unsigned char> start = spb.Bytes();
    FbCall(m_client, [&](ThrowStatusWrapper* st) {
        m_service->start(st, static_cast<unsigned>(start.size()), start.data());
    });
    // Each answer says how much of the backup the service wants next (isc_info_svc_stdin) and
    // gives a line of its output; the next query sends that much. It has ended when it neither
    // wants input nor has output nor says "not ready yet".
    const unsigned char items[] = {isc_info_svc_stdin, isc_info_svc_line};
    std::vector<unsigned char> send, answer(16384);
    std::vector<char> chunk;
    for (;;) {
        CheckStop();
        Query(items, sizeof items, answer, send);
        send.clear();
        unsigned wanted = 0, lineLength = 0;
        bool notReady = false;
        for (const unsigned char* p = answer.data();
             p < answer.data() + answer.size() && *p != isc_info_end;) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_stdin) {
                wanted = Get32(p);
                p += 4;
            } else if (tag == isc_info_svc_line) {
                lineLength = Get16(p);
                p += 2 + lineLength;
            } else if (tag == isc_info_data_not_ready || tag == isc_info_svc_timeout ||
                       tag == isc_info_truncated) {
                notReady = true;
            } else {
                break;
            }
        }
        if (wanted > 0) {
            // The clumplet's length travels in two bytes; the service asks again for the rest.
            chunk.resize(std::min<unsigned>(wanted, 60000));
            const size_t got = std::min(read(chunk.data(), chunk.size()), chunk.size());
            send = {isc_info_svc_line, static_cast<unsigned char>(got & 0xff),
                    static_cast<unsigned char>(got >> 8)};
            send.insert(send.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
            send.push_back(isc_info_end);
        }
        if (wanted == 0 && lineLength == 0 && !notReady)
            break;
    }
    WaitUntilStopped(answer);
}

void FbExitAfterServices(int code) {
    // std::cout and std::cerr write through the C streams (the program never unties them).
    std::fflush(nullptr);
    std::_Exit(code);
}
