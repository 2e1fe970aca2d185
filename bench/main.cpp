// kj_bench: proves the journal stays quick on large journals. Generates databases of made-up wines,
// times the data module's operations and the main window's start against plain floors, and prints
// the figures as a table.

#include "bench/BenchDatabase.h"
#include "bench/ResultTable.h"
#include "bench/ScratchFolder.h"
#include "bench/StartUpBench.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/forms/Application.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
const char* const kUsage =
    "Usage: kj_bench [--sizes N,N,...] [--folder DIR]\n"
    "\n"
    "Generates journals of made-up wines in a new folder (removed at the end), times loading,\n"
    "quick search, filter by type, adding, updating and deleting one wine, the memory of the loaded\n"
    "cache, and the main window's start to its first paint (offscreen), each against its floor, and\n"
    "prints the medians and their ratios as a Markdown table. Progress goes to standard error.\n"
    "\n"
    "  --sizes N,N,...  journal sizes in wines (default 1000,10000,100000); the targets are judged\n"
    "                   at 100000 only\n"
    "  --folder DIR     where the journals are made (default /dev/shm when it exists, else the\n"
    "                   temporary folder): a disk adds its flush time to every save, on both sides\n"
    "\n"
    "Exit status: 0 when every target judged holds, 1 when one is missed, 2 on a failure.\n";

// A folder in memory keeps the disk's flush out of the saves' figures: it is the same on both sides,
// but on a shared virtual disk it comes in steps of milliseconds that would drown the difference.
std::string DefaultFolder() {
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
} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1000, 10000, 100000};
    std::string folder = DefaultFolder();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--sizes" && i + 1 < argc && ParseSizes(argv[i + 1], sizes)) {
            ++i;
            continue;
        }
        if (arg == "--folder" && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        std::cerr << "kj_bench: unexpected argument '" << arg << "'\n" << kUsage;
        return 2;
    }

    // The main window is measured offscreen: set before Qt starts, whatever the desktop.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    TResultTable results;
    try {
        TStopwatch total;
        TScratchFolder scratch(folder, "kj_bench");
        for (int wines : sizes) {
            const std::string path = scratch.File("Wines" + std::to_string(wines) + ".fdb");
            std::cerr << "  " << wines << " wines: generating " << path << std::endl;
            CreateWineDatabase(path, wines, kSeed);
            TWineBench(path, wines, results).Run();
            TStartUpBench(path, wines, results).Run();
        }
        std::cerr << "  done in " << static_cast<int>(total.Seconds()) << " s" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "kj_bench: " << e.what() << '\n';
        return 2;
    }
    results.Print(std::cout);
    std::cout << "\nJournals in " << folder << ". Measured and Floor: medians of the runs; Ratio: median of "
              << "the runs' own ratios (each run times both back to back).\n";
    return results.Missed() ? 1 : 0;
}
