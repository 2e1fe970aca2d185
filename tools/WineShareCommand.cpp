#include "tools/WineShareCommand.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbServices.h"
#include "platform/db/FbStatus.h"
#include "platform/db/IBDatabase.h"
#include "tools/WineIoCommands.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

using namespace Firebird;

const char* const kShareCommandUsage =
    "       winedb share <journal.fdb> <HOST:/path/on/server.fdb> [--user NAME]\n";

const char* const kShareCommandHelp =
    "share    copies the journal onto a Firebird server, where several computers open it together:\n"
    "         a backup of the file here, restored by the server HOST (HOST/PORT for another port\n"
    "         than 3050) into a new database at the path given, a path on the server, in a folder\n"
    "         the server may write. A database or file that exists there is never replaced. Logs in\n"
    "         to the server as NAME (default: the environment's ISC_USER, else SYSDBA), who must be\n"
    "         allowed to create databases there, with the password in ISC_PASSWORD, else the first\n"
    "         line of standard input. Then prints the path to put in each computer's Settings page.\n"
    "         The file here gets the tables this version keeps first, and is otherwise left as it\n"
    "         was: what is changed in it afterwards does not reach the server.\n";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct TUsage {
    std::string Message;
};

FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}

struct TLogin {
    std::string User, Password;
};

TLogin ReadLogin(const std::string& user, const std::string& server) {
    TLogin login;
    const char* envUser = std::getenv("ISC_USER");
    login.User = !user.empty() ? user : envUser && *envUser ? envUser : "SYSDBA";
    if (const char* password = std::getenv("ISC_PASSWORD"); password && *password) {
        login.Password = password;
    } else {
        std::cerr << "Password of " << login.User << " on " << server << ": " << std::flush;
        std::getline(std::cin, login.Password);
        if (!login.Password.empty() && login.Password.back() == '\r')
            login.Password.pop_back();
    }
    return login;
}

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

unsigned Get16(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

unsigned Get32(const unsigned char* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

// The server's services manager, restoring a backup that this process sends it: the server reads
// it as its standard input, so the backup never has to be a file on the server's computer.
class TRemoteRestore {
public:
    TRemoteRestore(FbClient& client, const std::string& server, const TLogin& login) : m_client(client) {
        TSpb spb(client, IXpbBuilder::SPB_ATTACH);
        spb.String(isc_spb_user_name, login.User).String(isc_spb_password, login.Password);
        const std::vector<unsigned char> bytes = spb.Bytes();
        const std::string name = server + ":service_mgr";
        m_service = FbCall(client, [&](ThrowStatusWrapper* st) {
            return client.Provider->attachServiceManager(st, name.c_str(),
                                                         static_cast<unsigned>(bytes.size()), bytes.data());
        });
    }
    ~TRemoteRestore() {
        FbEndQuietly(m_client, m_service,
                     [](IService* service, CheckStatusWrapper* st) { service->detach(st); });
    }
    TRemoteRestore(const TRemoteRestore&) = delete;
    TRemoteRestore& operator=(const TRemoteRestore&) = delete;

    // Creates `database` on the server from `backupFile`; the server refuses when it exists.
    void Restore(const std::string& backupFile, const std::string& database) {
        std::ifstream in(backupFile, std::ios::binary);
        if (!in)
            throw Exception("cannot read the backup " + backupFile);
        TSpb spb(m_client, IXpbBuilder::SPB_START);
        spb.Tag(isc_action_svc_restore)
            .String(isc_spb_bkp_file, "stdin")
            .String(isc_spb_dbname, database)
            .Int(isc_spb_options, isc_spb_res_create);
        const std::vector<unsigned char> start = spb.Bytes();
        FbCall(m_client, [&](ThrowStatusWrapper* st) {
            m_service->start(st, static_cast<unsigned>(start.size()), start.data());
        });
        const unsigned char items[] = {isc_info_svc_stdin, isc_info_svc_line};
        std::vector<unsigned char> send, answer(16384);
        std::vector<char> chunk;
        for (;;) {
            Query(send, items, sizeof items, answer);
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
                // The whole block's length travels in two bytes; the server asks again for the rest.
                chunk.resize(std::min<unsigned>(wanted, 60000));
                in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                const size_t got = static_cast<size_t>(in.gcount());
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

private:
    void Query(const std::vector<unsigned char>& send, const unsigned char* items, size_t count,
               std::vector<unsigned char>& answer) {
        FbCall(m_client, [&](ThrowStatusWrapper* st) {
            m_service->query(st, static_cast<unsigned>(send.size()), send.empty() ? nullptr : send.data(),
                             static_cast<unsigned>(count), items, static_cast<unsigned>(answer.size()),
                             answer.data());
        });
    }

    // The last line may come while the server still closes the new database; reading it before
    // then could find it incomplete.
    void WaitUntilStopped(std::vector<unsigned char>& answer) {
        const unsigned char items[] = {isc_info_svc_running};
        for (;;) {
            Query({}, items, sizeof items, answer);
            if (answer[0] != isc_info_svc_running || Get32(&answer[1]) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    FbClient& m_client;
    IService* m_service = nullptr;
};

// How many wines the attached journal holds.
uint64_t CountWines(FbAttachment& att) {
    FbTransaction tra(att);
    FbStatement count(att, tra, "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM " + QuoteIdentifier("WINES"));
    auto cursor = count.Open(tra);
    const uint64_t wines = cursor->Fetch() ? std::stoull(std::string(cursor->Values()[0].Text)) : 0;
    cursor.reset();
    tra.Commit();
    return wines;
}

// The server's words for a database that is there already, whichever way it says it.
bool SaysItExists(const std::string& message) {
    return message.find("already exists") != std::string::npos ||
           message.find("File exists") != std::string::npos;
}

int Share(const std::string& journal, const std::string& placeText, const std::string& user) {
    const TServerPlace place = ParseServerPlace(placeText);
    if (!std::filesystem::is_regular_file(journal))
        throw Exception(journal + " does not exist");
    if (IsFileLockedByOthers(journal))
        throw Exception(journal + " is open in another program; close it first");
    const std::string local = std::filesystem::absolute(journal).string();
    const TLogin login = ReadLogin(user, place.Server);
    FbClient& client = Client();

    // The login and the server are tried before anything is written.
    TRemoteRestore server(client, place.Server, login);
    uint64_t wines = 0;
    {
        auto att = FbAttachment::Attach(client, local, "SYSDBA", "");
        // The others may not be allowed to add tables: the server's copy gets them all now.
        UpgradeBeforeWriting(*att);
        wines = CountWines(*att);
        att->Detach();
    }
    const std::string folder = std::filesystem::path(local).parent_path().string();
    RemoveLeftovers(folder, "sharing");
    const std::string backup = TemporaryNameFor(local, "sharing");
    struct TRemoved {
        std::string Path;
        ~TRemoved() {
            std::error_code ec;
            std::filesystem::remove(Path, ec);
        }
    } removeBackup{backup};
    {
        FbServices services(client);
        services.Backup(local, backup);
    }
    try {
        server.Restore(backup, place.Path);
    } catch (const EIBError& e) {
        const std::string said = e.what();
        if (SaysItExists(said))
            throw Exception(placeText +
                            " already exists on the server; share never replaces a database there. " +
                            "Choose another name, or remove it on the server first.");
        if (said.find("O_CREAT") != std::string::npos)
            throw Exception("the server cannot create " + place.Path + " (" + said + "); its folder must " +
                            "exist on the server and be writable by the user the server runs as (firebird)");
        throw;
    }
    const std::string shared = place.Server + ":" + place.Path;
    uint64_t served = 0;
    {
        auto att = FbAttachment::Attach(client, shared, login.User, login.Password);
        served = CountWines(*att);
        att->Detach();
    }
    if (served != wines)
        throw Exception("the server's copy holds " + std::to_string(served) + " wines, " + journal + " " +
                        std::to_string(wines));
    const std::string host = place.Server.substr(0, place.Server.find('/'));
    std::cout << "Shared " << journal << " (" << wines << (wines == 1 ? " wine" : " wines") << ") on " << host
              << " as " << place.Path << ".\n"
              << "\n"
              << "On each computer, put this in the Settings page's database path:\n"
              << "\n"
              << "    " << shared << "\n"
              << "\n";
    if (host == "localhost" || host.rfind("127.", 0) == 0)
        std::cout << "(" << host
                  << " is this computer: on the others, write its name on the network instead.)\n\n";
    std::cout << "Next steps:\n"
              << "  1. Give each person a user of their own on the server, allowed to change the journal\n"
              << "     (README, \"Share the journal at home\").\n"
              << "  2. On each computer, open the journal with that path and log in with the person's own\n"
              << "     user name and password.\n"
              << "  3. From now on, work on the server's journal only: " << journal
              << " stays as it was, and what is\n"
              << "     changed in it no longer reaches the others.\n";
    return 0;
}

} // namespace

TServerPlace ParseServerPlace(const std::string& place) {
    const size_t colon = place.find(':');
    // "C:\..." is a drive of this computer, not a server of one letter.
    const bool drive = colon == 1 && std::isalpha(static_cast<unsigned char>(place[0]));
    if (colon == std::string::npos || colon == 0 || drive || place.rfind("inet:", 0) == 0)
        throw Exception("'" + place + "' names no server; write it as HOST:/path/on/server.fdb or " +
                        "HOST/PORT:/path/on/server.fdb");
    TServerPlace parsed{place.substr(0, colon), place.substr(colon + 1)};
    if (parsed.Path.empty())
        throw Exception("'" + place + "' names no path on the server " + parsed.Server);
    return parsed;
}

bool IsShareCommand(const std::string& command) {
    return command == "share";
}

int RunShareCommand(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string user;
    try {
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--user") {
                if (i + 1 == args.size() || args[i + 1].empty())
                    throw TUsage{"--user needs a name"};
                user = args[++i];
            } else if (arg.rfind("--", 0) == 0 || arg.empty()) {
                throw TUsage{"unknown option '" + arg + "'"};
            } else {
                files.push_back(arg);
            }
        }
        if (files.size() != 2)
            throw TUsage{"share needs a journal and a place on a server, " + std::to_string(files.size()) +
                         " given"};
        try {
            ParseServerPlace(files[1]);
        } catch (const Exception& e) {
            throw TUsage{e.what()};
        }
    } catch (const TUsage& e) {
        std::cerr << "winedb: " << e.Message << "\nTry 'winedb --help' for more information.\n";
        return kExitUsage;
    }
    int status = kExitFailure;
    try {
        status = Share(files[0], files[1], user);
    } catch (const std::exception& e) {
        std::cerr << FailureLine("winedb", e) << '\n';
    }
    // The embedded services backed the journal up: see FbExitAfterServices.
    if (FbServicesUsed())
        FbExitAfterServices(status);
    return status;
}
