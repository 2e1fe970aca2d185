#include "tools/WineIoCommands.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbIndex.h"
#include "platform/db/FbServices.h"
#include "platform/db/IBDatabase.h"
#include "store/WineCsvPictures.h"
#include "store/WineExport.h"
#include "store/WineImport.h"
#include "store/WinesSchema.h"

#include <filesystem>
#include <iostream>

const char* const kIoCommandsUsage =
    "       winedb export <journal.fdb> <file> [--format csv|html] [--for-spreadsheets]\n"
    "                     [--columns-file] [--pictures DIR] [--tastings <file.csv>]\n"
    "                     [--bottles <file.csv>]\n"
    "       winedb export <journal.fdb> [--tastings <file.csv>] [--bottles <file.csv>]\n"
    "       winedb import <journal.fdb> <file.csv> [--pictures DIR]\n"
    "       winedb backup <journal.fdb> <file.fbk>\n"
    "       winedb restore <file.fbk> <journal.fdb> [--replace]\n";

const char* const kIoCommandsHelp =
    "export   writes every wine of the journal to a file. CSV (the default): a header row of the\n"
    "         column names of WINES and then those of the cellar (from BOTTLES on), then one\n"
    "         row per wine in table order (RFC 4180, CRLF); the journal's\n"
    "         bytes as they are, an empty field for no value, \"\" for an empty text, dates as\n"
    "         YYYY-MM-DD. --format html: a printable cellar list sorted by name.\n"
    "           --for-spreadsheets  the header row holds the titles of the program's list\n"
    "                       (\"Wine\", \"Type\", \"Tasted\", ...) instead of the column names, and a\n"
    "                       text beginning with =, +, -, @, a tab or a carriage return gets a\n"
    "                       leading ' so that a spreadsheet shows it instead of running it as a\n"
    "                       formula. Choose it for a file you open in a spreadsheet; leave it out\n"
    "                       for a file you import again, which then reads back byte for byte.\n"
    "           --columns-file  also writes <file>.columns.txt, which lists each column of the\n"
    "                       CSV file with its name for the user and what it holds.\n"
    "           --pictures DIR  also writes the wines' kept pictures into the folder DIR, named\n"
    "                       after their wines, and their file names in the last columns (PICTURE,\n"
    "                       BACK_PICTURE); import --pictures DIR brings them back.\n"
    "           --tastings <file.csv>  also (or only) writes every tasting of every wine as CSV:\n"
    "                       WINE_ID, WINE (its name), TASTING_ID, then the columns of TASTINGS\n"
    "                       (TASTED, RATING, the sheet, NOTES, OCCASION, TASTER, ...), by wine and\n"
    "                       date. Import reads it back.\n"
    "           --bottles <file.csv>  also (or only) writes every change of the bottles on hand:\n"
    "                       WINE_ID, WINE, MOVEMENT_ID, then the columns of CELLAR_LOG (MOVED,\n"
    "                       BOTTLES, + in and - out, KIND, PRICE, SOURCE, NOTE, ...). Import reads it\n"
    "                       back.\n"
    "import   adds the wines of a CSV file to the journal, all or nothing: a file this tool\n"
    "         exported (read back exactly, IDs included) or a CSV export of CellarTracker or\n"
    "         Vivino, recognised by its header (scores become the 0-10 rating, the original kept\n"
    "         in the notes; bottles, size, location, bin, drinking window and value go to the\n"
    "         cellar; what has no column goes into NOTES or CUSTOMMEMO; CellarTracker's\n"
    "         vintage 1001 becomes NV; dates are read day-first or month-first as the file's dates\n"
    "         allow, dates with dots day-first). Fields may be separated by commas, semicolons or\n"
    "         tabs; a quote inside an unquoted field is kept as it is; a file may be UTF-8,\n"
    "         UTF-16 with its byte order mark, or (from a service) Windows-1252, and is stored as\n"
    "         UTF-8. Wines whose ID the journal holds are skipped, so importing a file\n"
    "         twice adds nothing; texts too long for their column are cut. A malformed file stops\n"
    "         the import with its line number and leaves the journal unchanged.\n"
    "         A wine's history comes in the same way: this tool's --tastings and --bottles files,\n"
    "         and CellarTracker's tasting notes (iNote), consumed bottles (iConsumed), purchases\n"
    "         (iPurchase) and bottles (BottleState) exports, each row matched to its wine by the\n"
    "         wine's ID (CellarTracker's iWine, which the wine's memo keeps since its list was\n"
    "         imported); the ratings and reviews in Vivino's list become tastings of its wines.\n"
    "         Each tasting or bottle movement is added once, so importing a file again adds\n"
    "         nothing; a row of a wine the journal does not hold is skipped and counted. The\n"
    "         bottles on hand stay as they are: a difference to the movements is recorded as one\n"
    "         \"Counted\" movement.\n"
    "backup   writes a backup of the journal in the format of Firebird's gbak. A journal open in\n"
    "         the program's window is backed up there, with File > Back Up Journal...\n"
    "restore  makes a journal from a backup (this tool's or gbak's). An existing journal file is\n"
    "         replaced only with --replace, only once the restore is complete, and never while a\n"
    "         program has it open. What a killed restore left in the folder is removed.\n"
    "\n"
    "Export and backup write a new file beside the one they replace and put it in its place only\n"
    "when it is complete: a failure (a full disk) leaves the old file as it was. No command writes\n"
    "over the journal it reads. Import and index first give a journal made by an older version the\n"
    "cellar's table, columns and index that this version keeps, as the program does when it opens\n"
    "one; export leaves the journal as it is.\n";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct TUsage {
    std::string Message;
};

// The embedded engine of this process opens the journal; it is given the path in full.
std::string DatabasePath(const std::string& path) {
    return std::filesystem::absolute(path).string();
}

FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}

std::unique_ptr<FbAttachment> AttachJournal(const std::string& journal) {
    // The engine's own word for it is an I/O error "during lock operation".
    if (IsFileLockedByOthers(journal))
        throw Exception(journal + " is open in another program; close it first");
    return FbAttachment::Attach(Client(), DatabasePath(journal), "SYSDBA", "");
}

// Refused before anything is opened for writing: the output would replace the file being read.
void CheckNotTheSameFile(const std::string& input, const char* what, const std::string& output) {
    if (IsSameFile(input, output))
        throw Exception(output + " is the " + what + " " + input + " itself; choose another file");
}

// What an export writes: the wines (`Wines` empty: none) and the history files asked for.
struct TExportFiles {
    std::string Wines, Tastings, Bottles;
};

int Export(const std::string& journal, const TExportFiles& files, TExportFormat format, bool forSpreadsheets,
           bool columnsFile, const std::string& pictures) {
    for (const std::string* file : {&files.Wines, &files.Tastings, &files.Bottles})
        if (!file->empty())
            CheckNotTheSameFile(journal, "journal", *file);
    auto att = AttachJournal(journal);
    uint64_t wines = 0, tastings = 0, movements = 0;
    {
        // One transaction: the files agree with each other.
        FbTransaction tra(*att);
        if (!files.Wines.empty())
            wines = ExportWines(*att, tra, format, files.Wines, {forSpreadsheets, {}, pictures});
        if (!files.Tastings.empty())
            tastings = ExportHistory(*att, tra, TWineTable::twTastings, files.Tastings);
        if (!files.Bottles.empty())
            movements = ExportHistory(*att, tra, TWineTable::twCellarLog, files.Bottles);
        tra.Commit();
    }
    att->Detach();
    if (columnsFile) {
        TReplacingFile out(files.Wines + ".columns.txt");
        out.Write(DescribeCsvColumns({}));
        out.Commit();
    }
    if (!files.Wines.empty())
        std::cout << "Exported " << wines << (wines == 1 ? " wine" : " wines") << " to " << files.Wines
                  << ".\n";
    if (!files.Tastings.empty())
        std::cout << "Exported " << tastings << (tastings == 1 ? " tasting" : " tastings") << " to "
                  << files.Tastings << ".\n";
    if (!files.Bottles.empty())
        std::cout << "Exported " << movements << (movements == 1 ? " bottle movement" : " bottle movements")
                  << " to " << files.Bottles << ".\n";
    return 0;
}

int Import(const std::string& journal, const std::string& file, const std::string& pictures) {
    auto att = AttachJournal(journal);
    UpgradeBeforeWriting(*att);
    TImportSummary summary;
    std::string picturesSummary;
    {
        FbTransaction tra(*att);
        // Progress only where it is worth watching: a file of more than a few thousand wines.
        int shown = -1;
        const TImportProgress progress = [&](uint64_t done, uint64_t total, uint64_t rows) {
            if (total < (4u << 20))
                return true;
            const int percent = static_cast<int>(done * 100 / total);
            if (percent != shown) {
                shown = percent;
                std::cerr << "\rwinedb: importing " << file << ": " << percent << "% (" << rows << " rows)"
                          << std::flush;
            }
            return true;
        };
        try {
            summary = ImportWines(*att, tra, file, progress);
        } catch (...) {
            if (shown >= 0)
                std::cerr << '\n';
            throw;
        }
        if (shown >= 0)
            std::cerr << '\n';
        if (!pictures.empty())
            picturesSummary = ImportCsvPictures(*att, tra, file, pictures).Sentence();
        tra.Commit();
    }
    att->Detach();
    std::cout << DescribeImport(summary) << '\n';
    if (!pictures.empty())
        std::cout << picturesSummary << '\n';
    return 0;
}

// Set once a services action has run: the process then ends without unloading the engine.
bool g_servicesUsed = false;

// Runs `action` on the embedded services manager. Unloading the engine crashes the process now and
// then while one of its threads is still on its way out, whether at exit or in the engine's own
// shutdown; so a process that used the services never unloads it. The service has stopped running
// when the action returns (FbServices waits for it), so the files it wrote are complete and closed.
template <class F> void WithServices(F&& action) {
    g_servicesUsed = true;
    FbServices services(Client());
    action(services);
}

int Backup(const std::string& journal, const std::string& file) {
    CheckNotTheSameFile(journal, "journal", file);
    // The engine holds the file for the one process that has it open: the program's window backs it up
    // without closing it.
    if (IsFileLockedByOthers(journal))
        throw Exception(journal + " is open in another program; close it first, or back it up in the " +
                        "journal's window with File > Back Up Journal...");
    TReplacingFile out(std::filesystem::absolute(file).string());
    out.CloseForOthers();
    WithServices([&](FbServices& services) { services.Backup(DatabasePath(journal), out.TemporaryPath()); });
    // The service has ended without an error; the file it leaves must be there too.
    std::error_code ec;
    if (std::filesystem::file_size(out.TemporaryPath(), ec) == 0 || ec)
        throw EIBError("the backup " + file + " was not written");
    out.Commit();
    std::cout << "Backed up " << journal << " to " << file << ".\n";
    return 0;
}

int Restore(const std::string& file, const std::string& journal, bool replace) {
    CheckNotTheSameFile(file, "backup", journal);
    WithServices([&](FbServices& services) {
        for (const std::string& leftover :
             services.Restore(std::filesystem::absolute(file).string(), DatabasePath(journal), replace))
            std::cout << "Removed " << leftover << ", left by a restore that did not finish.\n";
    });
    std::cout << "Restored " << file << " into " << journal << ".\n";
    return 0;
}

} // namespace

// Before a command writes to a journal, the journal gets the tables and columns this build keeps,
// committed on their own. One that cannot take them is written without: the import then keeps the
// cellar's values in the memo and says why, and a journal that refuses every change fails on its
// first wine in the engine's words.
void UpgradeBeforeWriting(FbAttachment& att) {
    try {
        // A database that is no journal is not made one.
        {
            FbTransaction tra(att);
            if (!FbHasColumn(att, tra, "WINES", "ID"))
                return;
        }
        UpgradeOwnedTables(att);
    } catch (const std::exception&) {
    }
}

bool IsIoCommand(const std::string& command) {
    return command == "export" || command == "import" || command == "backup" || command == "restore";
}

int RunIoCommand(const std::vector<std::string>& args) {
    const std::string& command = args.at(0);
    std::vector<std::string> files;
    TExportFormat format = TExportFormat::efCsv;
    bool replace = false;
    bool forSpreadsheets = false;
    bool columnsFile = false;
    std::string pictures;
    TExportFiles history;
    try {
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (command == "export" && (arg == "--format" || arg.rfind("--format=", 0) == 0)) {
                std::string value;
                if (arg == "--format") {
                    if (i + 1 == args.size())
                        throw TUsage{"--format needs a value"};
                    value = args[++i];
                } else {
                    value = arg.substr(9);
                }
                if (value != "csv" && value != "html")
                    throw TUsage{"--format is csv or html, not '" + value + "'"};
                format = value == "html" ? TExportFormat::efHtml : TExportFormat::efCsv;
            } else if (command == "export" && arg == "--for-spreadsheets") {
                forSpreadsheets = true;
            } else if (command == "export" && arg == "--columns-file") {
                columnsFile = true;
            } else if ((command == "export" || command == "import") && arg == "--pictures") {
                if (i + 1 == args.size() || args[i + 1].empty())
                    throw TUsage{"--pictures needs a folder"};
                pictures = args[++i];
            } else if (command == "export" && (arg == "--tastings" || arg == "--bottles")) {
                if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
                    throw TUsage{arg + " needs a file"};
                (arg == "--tastings" ? history.Tastings : history.Bottles) = args[++i];
            } else if (command == "restore" && arg == "--replace") {
                replace = true;
            } else if (arg.rfind("--", 0) == 0 || arg.empty()) {
                throw TUsage{"unknown option '" + arg + "'"};
            } else {
                files.push_back(arg);
            }
        }
        const bool historyOnly = command == "export" && files.size() == 1 &&
                                 !(history.Tastings.empty() && history.Bottles.empty());
        if (files.size() != 2 && !historyOnly)
            throw TUsage{command + " needs two files, " + std::to_string(files.size()) + " given"};
        if (historyOnly &&
            (columnsFile || forSpreadsheets || format != TExportFormat::efCsv || !pictures.empty()))
            throw TUsage{
                "--format, --for-spreadsheets, --columns-file and --pictures are options of the wines' file"};
        if (forSpreadsheets && format != TExportFormat::efCsv)
            throw TUsage{"--for-spreadsheets is an option of CSV files"};
        if (columnsFile && format != TExportFormat::efCsv)
            throw TUsage{"--columns-file is an option of CSV files"};
        if (!pictures.empty() && format != TExportFormat::efCsv)
            throw TUsage{"--pictures is an option of CSV files"};
    } catch (const TUsage& e) {
        std::cerr << "winedb: " << e.Message << "\nTry 'winedb --help' for more information.\n";
        return kExitUsage;
    }
    int status = kExitFailure;
    try {
        if (command == "export")
            status = Export(files[0], {files.size() > 1 ? files[1] : "", history.Tastings, history.Bottles},
                            format, forSpreadsheets, columnsFile, pictures);
        else if (command == "import")
            status = Import(files[0], files[1], pictures);
        else if (command == "backup")
            status = Backup(files[0], files[1]);
        else
            status = Restore(files[0], files[1], replace);
    } catch (const std::exception& e) {
        std::cerr << FailureLine("winedb", e) << '\n';
    }
    // Backup and restore are complete and checked, or have failed, by now.
    if (g_servicesUsed)
        FbExitAfterServices(status);
    return status;
}
