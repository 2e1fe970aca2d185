#pragma once

// The main window's File menu commands that take wines in and out: "Import Wines..." and
// "Export Wines...", over the same store code as the database tool.

#include "platform/forms/FormTypes.h"

#include <QObject>
#include <functional>
#include <string>

class TAction;
class TMainFrm;
class TMenuItem;

class TWineTransfer : public QObject {
    Q_OBJECT
public:
    /// Adds the two actions to the form's action list and their items to `fileMenu` (the caller
    /// adds "Exit" after them). The form owns the object.
    TWineTransfer(TMainFrm* form, TMenuItem* fileMenu);

    TAction* ImportWinesAction;
    TAction* ExportWinesAction;
    TMenuItem* ImportWines1;
    TMenuItem* ExportWines1;

    /// Asks for a CSV file and imports it into the open journal inside the run's transaction, all or
    /// nothing, with a progress dialog whose Cancel imports nothing; then a summary box, and the
    /// grid shows every wine, the new ones included, in name order, the status bar their count.
    /// A termination signal cancels a running import at its next batch, as Cancel does, and says so
    /// on standard error.
    void ImportWinesActionExecute(TObject* Sender);
    /// Asks for a file (CSV, or a printable HTML cellar list) and writes every wine of the journal;
    /// with the dialog's check box "For a spreadsheet" the CSV file's columns get the list's titles
    /// and a spreadsheet is kept from running texts as formulas; with "Write the pictures into a
    /// folder beside the CSV" the wines' label pictures go into PicturesFolder(file).
    void ExportWinesActionExecute(TObject* Sender);
    /// The folder beside `csvFile` that an export with pictures writes them into: the file's name
    /// without its extension, then " pictures".
    static std::string PicturesFolder(const std::string& csvFile);

    /// The export dialog's check boxes.
    struct TExportChecks {
        bool ForSpreadsheets = false;
        /// "Write the pictures into a folder beside the CSV": PicturesFolder(file).
        bool WithPictures = false;
    };
    /// Answers the file dialogs instead of a person (tests): gets whether a file is to be written,
    /// the dialog's start (its folder) to change into the file chosen, the chosen filter (0 CSV,
    /// 1 HTML) and the export's check boxes to change; returns the answer.
    using TFileDialogHook =
        std::function<bool(bool save, std::string& fileName, int& filter, TExportChecks& checks)>;
    /// Installs `hook` (empty: the real dialogs again); returns the previous one.
    static TFileDialogHook SetFileDialogHook(TFileDialogHook hook);

private:
    TMainFrm* m_form;
};
