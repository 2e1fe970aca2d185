#include "tools/WineShareCommand.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/core/SecretInput.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbServices.h"
#include "platform/db/IBDatabase.h"
#include "tools/WineIoCommands.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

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
        login.Password = ReadSecretLine("Password of " + login.User + " on " + server + ": ");
    }
    return login;
}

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
    FbServices server(client, place.Server, login.User, login.Password);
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
        // The server reads the backup from this process: it never has to be a file on its computer.
        std::ifstream in(backup, std::ios::binary);
        if (!in)
            throw Exception("cannot read the backup " + backup);
        server.RestoreFrom(
            [&](char* buffer, size_t size) {
                in.read(buffer, static_cast<std::streamsize>(size));
                if (in.bad())
                    throw Exception("cannot read the backup " + backup);
                return static_cast<size_t>(in.gcount());
            },
            place.Path);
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
