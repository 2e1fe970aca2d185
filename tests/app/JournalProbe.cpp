// Reads and writes a wine journal through the store, the way the program does, for the tests that
// drive the installed program from outside:
//   journal_probe add <journal> <wine name> [notes]   adds a wine (exit 1 when it is refused)
//   journal_probe list <journal>                      prints "name|notes" per wine, by name

#include "platform/core/ProgramPlaces.h"
#include "store/WineCls.h"
#include "store/WineDM.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[1] : "";
    if ((command != "add" || argc < 4) && (command != "list" || argc != 3)) {
        std::cerr << "usage: journal_probe add <journal> <wine name> [notes] | list <journal>\n";
        return 2;
    }
    // The lock folder the program uses, so that the two never open one file unaware of each other.
    UseUserRuntimeFolder("FIREBIRD_LOCK", "firebird");
    TWineDataModule dm;
    if (!dm.Connect(argv[2])) {
        std::cerr << dm.LastFailure()->Message() << "\n";
        return 1;
    }
    if (command == "add") {
        TWineCls wine;
        wine.InitNew();
        wine.Wine = argv[3];
        wine.Notes = argc > 4 ? argv[4] : "";
        dm.AddWine(wine);
        if (!dm.LastError.empty()) {
            std::cerr << dm.LastError << "\n";
            return 1;
        }
        return 0; // the data module commits when it ends
    }
    for (dm.WinesCDS.First(); !dm.WinesCDS.Eof(); dm.WinesCDS.Next()) {
        TWineCls wine;
        dm.LoadWine(wine);
        std::cout << wine.Wine << "|" << wine.Notes << "\n";
    }
    return 0;
}
