// winedb: creates a wine journal database file, optionally filled with made-up wines, for trying
// the program out and for measuring it on large journals; takes wines in and out of a journal and
// adds the index on ID to an older one; puts a journal onto a server for several computers to share.

#include "ProgramVersion.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ProgramPlaces.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WinesSchema.h"
#include "tools/WineFiller.h"
#include "tools/WineIoCommands.h"
#include "tools/WinePictureCommands.h"
#include "tools/WineShareCommand.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Usage() {
    return std::string(
               "Usage: winedb create <file.fdb> [--wines N] [--seed S] [--tastings N] [--movements N]\n"
               "       winedb index <file.fdb>\n") +
           kIoCommandsUsage + kPictureCommandsUsage + kShareCommandUsage +
           "       winedb --help | --version\n"
           "\n"
           "create   makes a new Firebird database file (SQL dialect 3, no character set) holding the\n"
           "         wine journal's table WINES and its cellar's table CELLAR, and fills WINES with N\n"
           "         made-up wines. The file must not exist yet, and its folder must exist and be\n"
           "         writable.\n"
           "           --wines N   how many wines to add (default 0: an empty table)\n"
           "           --tastings N, --movements N\n"
           "                       how many made-up tastings and bottle movements to add (default 0),\n"
           "                       spread over the wines and the last five years; each wine's bottles\n"
           "                       are the sum of its movements, and its tasting and purchase columns\n"
           "                       show its latest tasting and purchase\n"
           "           --seed S    seed of the made-up wines (default 1); the same seed gives the same\n"
           "                       wines\n"
           "index    adds the ascending index on WINES.ID that new journals get, so that saving a wine\n"
           "         does not read the whole table, to an existing journal that has none (the program\n"
           "         also adds it when it opens such a journal). A journal that has one is left as it is.\n" +
           kIoCommandsHelp + kPictureCommandsHelp + kShareCommandHelp +
           "\n"
           "  --help      show this text\n"
           "  --version   show the version\n"
           "\n"
           "Journals are opened with the embedded engine as user SYSDBA without a password; share\n"
           "logs in to its server.\n";
}

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct TOptions {
    std::string Command;
    std::string File;
    TFillPlan Fill;
};

/// A mistake in the command line.
struct TUsageError {
    std::string Message;
};

std::optional<uint64_t> ParseCount(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

TOptions ParseArguments(const std::vector<std::string>& args) {
    if (args.empty())
        throw TUsageError{"no command given"};
    if (args[0] != "create" && args[0] != "index")
        throw TUsageError{"unknown command '" + args[0] + "'"};
    TOptions options;
    options.Command = args[0];
    bool haveFile = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            if (const size_t eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
            }
            uint64_t* target = arg == "--wines"       ? &options.Fill.Wines
                               : arg == "--tastings"  ? &options.Fill.Tastings
                               : arg == "--movements" ? &options.Fill.Movements
                               : arg == "--seed"      ? &options.Fill.Seed
                                                      : nullptr;
            if (!target || options.Command != "create")
                throw TUsageError{"unknown option '" + arg + "'"};
            if (!value) {
                if (i + 1 == args.size())
                    throw TUsageError{arg + " needs a value"};
                value = args[++i];
            }
            const std::optional<uint64_t> number = ParseCount(*value);
            if (!number)
                throw TUsageError{arg + " needs a whole number, not '" + *value + "'"};
            *target = *number;
        } else if (!haveFile && !arg.empty() && arg[0] != '-') {
            options.File = arg;
            haveFile = true;
        } else {
            throw TUsageError{"unexpected argument '" + arg + "'"};
        }
    }
    if (!haveFile)
        throw TUsageError{"no database file given"};
    if ((options.Fill.Tastings > 0 || options.Fill.Movements > 0) && options.Fill.Wines == 0)
        throw TUsageError{"--tastings and --movements need --wines"};
    return options;
}

// The engine's own messages for these cases name neither the file nor the cause plainly, so the
// place is tried first: creating the file exclusively tells apart a file that exists, a missing
// folder and a folder that cannot be written.
void CheckPlace(const std::string& file) {
    FILE* probe = std::fopen(file.c_str(), "wx");
    if (probe) {
        std::fclose(probe);
        std::remove(file.c_str());
        return;
    }
    const int error = errno;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    switch (error) {
    case EEXIST:
        throw Exception(file + " already exists");
    case ENOENT:
    case ENOTDIR:
        // Some file systems (/proc) answer "no such file" for a name that cannot be made.
        if (std::error_code ec; std::filesystem::is_directory(folder, ec))
            throw Exception("folder " + folder + " is not writable");
        throw Exception("folder " + folder + " does not exist");
    case EACCES:
    case EPERM:
    case EROFS:
        throw Exception("folder " + folder + " is not writable");
    default:
        throw Exception("cannot create " + file + ": " + std::strerror(error));
    }
}

void CreateDatabase(const TOptions& options) {
    CheckPlace(options.File);
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    std::unique_ptr<FbAttachment> att = CreateWineJournal(client, options.File);
    try {
        if (options.Fill.Wines > 0) {
            att->Detach();
            att = AttachToFill(client, options.File);
        }
        FillJournal(*att, options.Fill);
        att->Detach();
    } catch (...) {
        // A half-made database is worse than none.
        att.reset();
        std::error_code ignored;
        std::filesystem::remove(options.File, ignored);
        throw;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage();
            return 0;
        } else if (arg == "--version") {
            std::cout << "winedb " << kProgramVersion << '\n';
            return 0;
        }
    // The same lock folder as the journal program, so the two never work on one file unaware.
    UseUserRuntimeFolder("FIREBIRD_LOCK", "firebird");
    if (!args.empty() && IsIoCommand(args[0]))
        return RunIoCommand(args);
    if (!args.empty() && IsPictureCommand(args[0]))
        return RunPictureCommand(args);
    if (!args.empty() && IsShareCommand(args[0]))
        return RunShareCommand(args);
    TOptions options;
    try {
        options = ParseArguments(args);
    } catch (const TUsageError& e) {
        std::cerr << "winedb: " << e.Message << "\nTry 'winedb --help' for more information.\n";
        return kExitUsage;
    }
    try {
        if (options.Command == "index") {
            auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), options.File,
                                            "SYSDBA", "");
            UpgradeBeforeWriting(*att);
            const TFbIndexResult result = AddWinesIdIndex(*att);
            att->Detach();
            if (result == TFbIndexResult::NoSuchColumn)
                throw Exception(options.File + " has no table WINES with a column ID");
            std::cout << options.File
                      << (result == TFbIndexResult::Added ? ": added the index on WINES.ID.\n"
                                                          : " already has an index on WINES.ID.\n");
            return 0;
        }
        CreateDatabase(options);
    } catch (const std::exception& e) {
        std::cerr << FailureLine("winedb", e) << '\n';
        return kExitFailure;
    }
    const TFillPlan& fill = options.Fill;
    std::cout << "Created " << options.File << " with " << fill.Wines << " wine"
              << (fill.Wines == 1 ? "" : "s");
    if (fill.Tastings > 0 || fill.Movements > 0)
        std::cout << ", " << fill.Tastings << " tasting" << (fill.Tastings == 1 ? "" : "s") << " and "
                  << fill.Movements << " bottle movement" << (fill.Movements == 1 ? "" : "s");
    std::cout << " (seed " << fill.Seed << ").\n";
    return 0;
}
