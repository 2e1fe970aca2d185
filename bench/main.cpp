// kj_bench: proves the journal stays quick on large journals. Generates databases of made-up wines,
// times the data module's operations and the main window's start against plain floors, and prints
// the figures as a table.

#include "bench/BackupBench.h"
#include "bench/BenchDatabase.h"
#include "bench/HistoryBench.h"
#include "bench/PictureBench.h"
#include "bench/ResultTable.h"
#include "bench/ScratchFolder.h"
#include "bench/ShareBench.h"
#include "bench/StartUpBench.h"
#include "bench/StatisticsBench.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/db/FbServices.h"
#include "platform/forms/Application.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
const char* const kUsage =
    "Usage: kj_bench [--sizes N,N,...] [--folder DIR]\n"
    "                [--statistics-only | --list-only | --window-only | --backup-only |\n"
    "                 --pictures-only | --history-only | --share-only]\n"
    "\n"
    "Generates journals of made-up wines in a new folder in memory (removed at the end), times\n"
    "loading, the first filter after a load, quick search, filter by type, adding, updating and\n"
    "deleting one wine, the resident memory of a load, and the main window's start (offscreen) to\n"
    "its first paint and to its rows painted, each against its floor; then the same start in a\n"
    "process of its own beside kj_peer, a plain Qt SQL viewer. On journals whose wines carry 3\n"
    "tastings and 3 bottle movements each, it times the load, one wine's history and Drink a\n"
    "Bottle's save, and weighs what the history adds to the file. Prints the medians and their\n"
    "ratios as a Markdown table; progress goes to standard error.\n"
    "\n"
    "  --sizes N,N,...  journal sizes in wines (default 1000,10000,100000); ratios are judged at\n"
    "                   the largest. A million wines takes minutes to generate and some more\n"
    "                   minutes to measure.\n"
    "  --folder DIR     also time durable saves on a real disk: the largest journal is copied\n"
    "                   into a new folder in DIR (e.g. /var/tmp); reported, not judged\n"
    "  --statistics-only  only the statistics window's rows: its figures against one plain loop\n"
    "                   over the same values, and its first paint\n"
    "  --list-only      only the list's rows: sort by a column, find as you type and the wine\n"
    "                   filter against their floors, and the memory their caches take\n"
    "  --window-only    only the main window's rows: its start, a keystroke in its find box, and\n"
    "                   the same start beside kj_peer\n"
    "  --backup-only    only the backups' rows: Back Up Journal of the open journal against the\n"
    "                   stock gbak -b, and the window's event loop during an automatic backup\n"
    "  --pictures-only  only the pictures' rows (a table of their own, judged at 10,000 wines each\n"
    "                   with a 300 KB picture kept, 3 GB in memory): the load, one picture shown\n"
    "                   against a plain read and decode, and the first picture after a load\n"
    "  --history-only   only the history's rows: the load of a journal with history, one wine's\n"
    "                   history, Drink a Bottle's save and the file's growth\n"
    "  --share-only     only the shared journal's rows, on a private Firebird server on loopback\n"
    "                   (firebird3.0-server) serving the largest journal (default 1,000,000 wines):\n"
    "                   a save in one client until another process's data module shows it, one\n"
    "                   wine changed elsewhere taken in, and a save in server mode against its\n"
    "                   statements run plainly. A full run adds them at the largest size when the\n"
    "                   server starts\n"
    "\n"
    "Exit status: 0 when every target judged holds, 1 when one is missed, 2 on a failure.\n";

// Journals in memory keep the disk's flush out of the figures that are judged: on a shared
// virtual disk it comes in steps of milliseconds that would drown the difference. The disk has a
// row of its own (--folder).
std::string MemoryFolder() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
}

// Seed of the generated journals: the same wines on every machine and run.
constexpr uint64_t kSeed = 1;

bool ParseSizes(const std::string& text, std::vector<int>& sizes) {
    sizes.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        int value = 0;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        auto [ptr, ec] = std::from_chars(first, last, value);
        if (first == last || ec != std::errc() || ptr != last || value < 1)
            return false;
        sizes.push_back(value);
        start = end + 1;
    }
    return !sizes.empty();
}

// The shared journal's rows in a full run, on a copy of the journal the other rows opened
// embedded: the server then opens a file no engine of this process has touched. Left out, and
// said so, when no server can start here.
void RunShared(const TScratchFolder& scratch, const std::string& path, int wines, TResultTable& results) {
    const std::string copy = scratch.File("Shared" + std::to_string(wines) + ".fdb");
    std::filesystem::copy_file(path, copy);
    try {
        TShareBench(scratch.Path(), copy, wines, results).Run();
    } catch (const EServerUnavailable& e) {
        std::cerr << "  the shared journal's rows are left out: " << e.what() << std::endl;
    }
    std::filesystem::remove(copy);
}
} // namespace

int main(int argc, char** argv) {
    // The measures that need a process of their own run this program again.
    if (argc == 4 && std::string(argv[1]) == "--resident-child")
        try {
            return TWineBench::ResidentChild(argv[2], std::stoi(argv[3]));
        } catch (const std::exception& e) {
            std::cerr << "kj_bench: " << e.what() << '\n';
            return 2;
        }
    if (argc == 4 && std::string(argv[1]) == "--share-child")
        try {
            return TShareBench::Child(argv[2], argv[3]);
        } catch (const std::exception& e) {
            std::cout << "failed\t" << e.what() << std::endl;
            return 2;
        }
    if (argc == 4 && std::string(argv[1]) == "--start-child") {
        TStopwatch sinceStart;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        TApplication app(argc, argv);
        try {
            return TStartUpBench::StartChild(argv[2], std::stoi(argv[3]), sinceStart.Seconds());
        } catch (const std::exception& e) {
            std::cerr << "kj_bench: " << e.what() << '\n';
            return 2;
        }
    }

    std::vector<int> sizes = {1000, 10000, 100000};
    std::string diskFolder;
    bool statisticsOnly = false;
    bool listOnly = false;
    bool windowOnly = false;
    bool backupOnly = false;
    bool picturesOnly = false;
    bool historyOnly = false;
    bool shareOnly = false;
    bool sizesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--sizes" && i + 1 < argc && ParseSizes(argv[i + 1], sizes)) {
            ++i;
            sizesGiven = true;
            continue;
        }
        if (arg == "--statistics-only") {
            statisticsOnly = true;
            continue;
        }
        if (arg == "--window-only") {
            windowOnly = true;
            continue;
        }
        if (arg == "--backup-only") {
            backupOnly = true;
            continue;
        }
        if (arg == "--pictures-only") {
            picturesOnly = true;
            continue;
        }
        if (arg == "--history-only") {
            historyOnly = true;
            continue;
        }
        if (arg == "--share-only") {
            shareOnly = true;
            continue;
        }
        if (arg == "--list-only") {
            listOnly = true;
            continue;
        }
        if (arg == "--folder" && i + 1 < argc) {
            diskFolder = argv[++i];
            continue;
        }
        std::cerr << "kj_bench: unexpected argument '" << arg << "'\n" << kUsage;
        return 2;
    }

    // The main window is measured offscreen: set before Qt starts, whatever the desktop.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    if (picturesOnly)
        try {
            TScratchFolder scratch(MemoryFolder(), "kj_bench");
            return TPictureBench::RunAndPrint(scratch.Path(), std::cout) ? 1 : 0;
        } catch (const std::exception& e) {
            std::cerr << "kj_bench: " << e.what() << '\n';
            return 2;
        }
    // Re-reading one changed wine is held to its limit in a journal of a million.
    if (shareOnly && !sizesGiven)
        sizes = {1000000};
    TResultTable results;
    int picturesMissed = 0;
    std::ostringstream picturesTable;
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    results.SetJudgedWines(largest);
    try {
        TStopwatch total;
        TScratchFolder scratch(MemoryFolder(), "kj_bench");
        TJournals largestJournals;
        for (int wines : sizes) {
            if (shareOnly && wines != largest)
                continue;
            if (historyOnly) {
                THistoryBench(scratch.Path(), wines, results).Run();
                continue;
            }
            const std::string path = scratch.File("Wines" + std::to_string(wines) + ".fdb");
            std::cerr << "  " << wines << " wines: generating " << path
                      << (wines >= 500000 ? " (this takes minutes)" : "") << std::endl;
            CreateWineDatabase(path, wines, kSeed);
            // The floors' copy is taken before the program first opens the journal, so that
            // whatever the program does to it on opening shows in its own figures only.
            if (shareOnly) {
                TShareBench(scratch.Path(), path, wines, results).Run();
                continue;
            }
            const TJournals journals = TJournals::Prepare(path);
            if (windowOnly) {
                TStartUpBench(path, wines, results).Run();
                std::filesystem::remove(journals.IndexedCopy);
                continue;
            }
            if (listOnly) {
                TWineBench(journals, wines, results).RunList();
                std::filesystem::remove(journals.IndexedCopy);
                continue;
            }
            if (backupOnly) {
                TBackupBench(journals, wines, results).Run();
                std::filesystem::remove(journals.IndexedCopy);
                continue;
            }
            if (!statisticsOnly) {
                TWineBench(journals, wines, results).Run();
                TStartUpBench(path, wines, results).Run();
                THistoryBench(scratch.Path(), wines, results).Run();
            }
            TStatisticsBench(path, wines, results).Run();
            // At the judged size only: each backup row reads the whole journal a few times over.
            if (wines == largest) {
                TBackupBench(journals, wines, results).Run();
                if (!statisticsOnly)
                    RunShared(scratch, path, wines, results);
            }
            if (wines == largest)
                largestJournals = journals;
            else
                std::filesystem::remove(journals.IndexedCopy);
        }
        // The window, list and history runs alone keep no journal for it.
        if (!diskFolder.empty() && !largestJournals.Path.empty())
            TWineBench::MeasureDiskSaves(largestJournals, diskFolder, largest, results);
        if (!statisticsOnly && !listOnly && !windowOnly && !backupOnly && !shareOnly)
            picturesMissed = TPictureBench::RunAndPrint(scratch.Path(), picturesTable);
        std::cerr << "  done in " << static_cast<int>(total.Seconds()) << " s" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "kj_bench: " << e.what() << '\n';
        return 2;
    }
    results.Print(std::cout);
    std::cout << "\nMeasured and Floor: medians of the runs; Ratio: median of the runs' own ratios (each run "
              << "times both back to back).\n";
    std::cout << picturesTable.str();
    const int status = results.Missed() || picturesMissed ? 1 : 0;
    // The backups used the engine's services: the process ends without unloading it.
    if (FbServicesUsed())
        FbExitAfterServices(status);
    return status;
}
