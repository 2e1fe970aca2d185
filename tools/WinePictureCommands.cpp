#include "tools/WinePictureCommands.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WinePictures.h"
#include "tools/WineIoCommands.h"

#include <filesystem>
#include <iostream>

const char* const kPictureCommandsUsage = "       winedb pictures import <journal.fdb>\n"
                                          "       winedb pictures export <journal.fdb> <folder>\n";

const char* const kPictureCommandsHelp =
    "pictures import  copies into the journal the picture file each wine's IMAGE names, once however\n"
    "         many wines share it (a picture over 20 MB or 8,000 pixels on a side is kept scaled\n"
    "         down), and says how many were copied, already kept, missing and refused. The\n"
    "         journal then shows and carries a wine's picture wherever its file has gone.\n"
    "pictures export  writes every wine's kept pictures into the folder (made when missing),\n"
    "         each named after its wine and vintage (\"... - back\" for a back label).\n";

namespace {
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::unique_ptr<FbAttachment> AttachJournal(const std::string& journal) {
    if (IsFileLockedByOthers(journal))
        throw Exception(journal + " is open in another program; close it first");
    return FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()),
                                std::filesystem::absolute(journal).string(), "SYSDBA", "");
}

int Import(const std::string& journal) {
    auto att = AttachJournal(journal);
    UpgradeBeforeWriting(*att);
    TPictureCopySummary summary;
    {
        FbTransaction tra(*att);
        summary = KeepImagePictures(*att, tra);
        tra.Commit();
    }
    att->Detach();
    for (const std::string& missing : summary.MissingFiles)
        std::cout << "Missing: " << missing << '\n';
    for (const std::string& refused : summary.RefusedFiles)
        std::cout << "Refused: " << refused << '\n';
    std::cout << summary.Sentence() << '\n';
    return 0;
}

int Export(const std::string& journal, const std::string& folder) {
    auto att = AttachJournal(journal);
    size_t count = 0;
    {
        FbTransaction tra(*att);
        count = ExportPictures(*att, tra, folder).size();
        tra.Commit();
    }
    att->Detach();
    std::cout << "Exported " << count << (count == 1 ? " picture" : " pictures") << " to " << folder << ".\n";
    return 0;
}
} // namespace

bool IsPictureCommand(const std::string& command) {
    return command == "pictures";
}

int RunPictureCommand(const std::vector<std::string>& args) {
    const std::string action = args.size() > 1 ? args[1] : "";
    const size_t wanted = action == "import" ? 3 : action == "export" ? 4 : 0;
    if (wanted == 0 || args.size() != wanted) {
        std::cerr << "winedb: "
                  << (wanted == 0 ? "pictures needs import or export"
                                  : "pictures " + action + " needs " +
                                        (wanted == 3 ? "a journal" : "a journal and a folder"))
                  << "\nTry 'winedb --help' for more information.\n";
        return kExitUsage;
    }
    try {
        return action == "import" ? Import(args[2]) : Export(args[2], args[3]);
    } catch (const std::exception& e) {
        std::cerr << FailureLine("winedb", e) << '\n';
        return kExitFailure;
    }
}
