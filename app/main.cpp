// The journal's entry: creates the start-up objects in their fixed order, runs the message loop,
// and lets the application object tear them down in reverse.

#include "ProgramVersion.h"
#include "platform/core/ProgramPlaces.h"
#include "platform/db/FbServices.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/DocumentWindow.h"
#include "platform/forms/Edit.h"
#include "store/WineDM.h"
#include "ui/Artwork.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {
const char* const kHelp =
    "Usage: KorvaneJournal [--help | --version]\n"
    "\n"
    "Korvane Duze Vidizod, a journal of wines. Opens the wine journal named on its Settings page;\n"
    "other arguments are ignored.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A copy in a folder its user may write keeps its settings (KorvaneJournal.INI) and its default\n"
    "journal (Wines.fdb) beside itself. An installed copy keeps them in\n"
    "$XDG_CONFIG_HOME/KorvaneJournal/ and $XDG_DATA_HOME/KorvaneJournal/ (by default ~/.config and\n"
    "~/.local/share), and starts a new user with an empty journal.\n";

// Answers --help and --version; true when the program should end here.
bool AnsweredInformation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("KorvaneJournal %s\n", kProgramVersion);
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (AnsweredInformation(argc, argv))
        return 0;
    // The embedded engine reads its lock folder when the client library loads; the shared default
    // belongs to whoever made it first (root, the server), and then nobody else can open a journal.
    UseUserRuntimeFolder("FIREBIRD_LOCK", "firebird");
    // A new user of an installed copy starts on the Wines page with every column shown, as the
    // package's screenshot does; a portable copy starts as the program is built.
    const std::string settingsFile = ExecutableBaseName() + ".INI";
    ProvideDefaultFile(TUserPlace::upConfig, settingsFile, ShippedDataFolder(KJ_PACKAGE_NAME) + settingsFile);
    int status = 0;
    {
        TApplication app(argc, argv);
        // What no box tells goes where a user and a log can read it, also without a display.
        app.OnLog = [](const std::string& line) { std::cerr << line << std::endl; };
        QApplication::setWindowIcon(ApplicationIcon());
#ifdef KJ_CLIENT_LIBRARY
        // A build for tests names a client library that is not there.
        TIBDatabase::SetClientLibraryName(KJ_CLIENT_LIBRARY);
#endif
        status = app.RunGuarded([] {
            Application->Initialize();
            Application->CreateForm(MainFrm);
            // The main window has read which journal to open. One that the program's other window has
            // open stays that window's: it comes forward, and this start ends before showing anything.
            const std::string journal = MainFrm->DatabasePathEdit->Text();
            if (TDocumentWindow::HandOver(journal,
                                          [&journal] { ShowMessage(JournalOpenElsewhereText(journal)); })) {
                // The other window owns the settings too: this start writes nothing back.
                Application->AbandonComponents();
                return;
            }
            Application->CreateForm(WineDataModule);
            Application->CreateForm(frmWine);
            Application->CreateForm(frmKVAbout);
            Application->Run();
        });
    }
    // A run that backed its journal up ends without unloading the engine (see FbServices.h); the
    // window, the journal and the settings are closed by now.
    if (FbServicesUsed())
        FbExitAfterServices(status);
    return status;
}
