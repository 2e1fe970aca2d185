#include "ui/WineTransfer.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FileDialogFolders.h"
#include "platform/forms/MenuItem.h"
#include "store/WineDM.h"
#include "store/WineExport.h"
#include "store/WineImport.h"
#include "store/WinePictures.h"
#include "ui/FormControls.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QProgressDialog>

namespace {

TWineTransfer::TFileDialogHook& Hook() {
    static TWineTransfer::TFileDialogHook hook;
    return hook;
}

const char* const kCsvFilter = "CSV files (*.csv)";
const char* const kHtmlFilter = "Cellar list, HTML (*.html *.htm)";

// The file dialog, started in `fileName` (a folder or a file in it); false when the user cancelled.
// Saving offers the check boxes "For a spreadsheet" and for the pictures.
bool AskForFile(QWidget* parent, bool save, std::string& fileName, int& filter,
                TWineTransfer::TExportChecks& checks) {
    const QString filters =
        save ? QString(kCsvFilter) + ";;" + kHtmlFilter : QString(kCsvFilter) + ";;All files (*)";
    QFileDialog dialog(parent, save ? "Export Wines" : "Import Wines", QString::fromLocal8Bit(fileName),
                       filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.selectNameFilter(filter == 1 ? kHtmlFilter : kCsvFilter);
    QCheckBox* spreadsheet = nullptr;
    QCheckBox* pictures = nullptr;
    if (save) {
        // A native dialog takes no controls of ours.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        spreadsheet = new QCheckBox("For a spreadsheet", &dialog);
        spreadsheet->setObjectName("ForSpreadsheetCheckBox");
        spreadsheet->setChecked(checks.ForSpreadsheets);
        spreadsheet->setToolTip("The columns get the list's titles, and texts beginning with =, +, -, @ get "
                                "a leading ' so that a spreadsheet shows them instead of running them as "
                                "formulas. Leave it off for a file to import again.");
        pictures = new QCheckBox("Write the pictures into a folder beside the CSV", &dialog);
        pictures->setObjectName("WithPicturesCheckBox");
        pictures->setChecked(checks.WithPictures);
        pictures->setToolTip("Each wine's label pictures go into the folder named after the file (\"wines "
                             "pictures\" beside \"wines.csv\"), named after the wine; importing the file "
                             "brings them back.");
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            grid->addWidget(spreadsheet, grid->rowCount(), 0, 1, grid->columnCount());
            grid->addWidget(pictures, grid->rowCount(), 0, 1, grid->columnCount());
        }
        QObject::connect(&dialog, &QFileDialog::filterSelected, spreadsheet,
                         [spreadsheet, pictures](const QString& chosen) {
                             spreadsheet->setEnabled(chosen == kCsvFilter);
                             pictures->setEnabled(chosen == kCsvFilter);
                         });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first().toLocal8Bit().toStdString();
    filter = dialog.selectedNameFilter() == kHtmlFilter ? 1 : 0;
    if (spreadsheet)
        checks.ForSpreadsheets = spreadsheet->isChecked();
    if (pictures)
        checks.WithPictures = pictures->isChecked();
    return true;
}

// A document's file dialog (or the test's answer): it starts where the last one ended, else in the
// user's documents, and the folder of the file chosen is where the next one starts.
bool ChooseFile(QWidget* parent, bool save, std::string& fileName, int& filter,
                TWineTransfer::TExportChecks& checks) {
    fileName = FileDialogStart(TFileKind::fkDocument, fileName);
    const bool chosen =
        Hook() ? Hook()(save, fileName, filter, checks) : AskForFile(parent, save, fileName, filter, checks);
    if (chosen)
        RememberFileDialogFolder(TFileKind::fkDocument, fileName);
    return chosen;
}

} // namespace

TWineTransfer::TFileDialogHook TWineTransfer::SetFileDialogHook(TFileDialogHook hook) {
    TFileDialogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

TWineTransfer::TWineTransfer(TMainFrm* form, TMenuItem* fileMenu) : QObject(form), m_form(form) {
    auto make = [this](const char* name, const char* caption, void (TWineTransfer::*handler)(TObject*)) {
        return MakeMenuCommand(m_form->ActionList, m_form, name, caption,
                               [this, handler](TObject* sender) { (this->*handler)(sender); });
    };
    std::tie(ImportWinesAction, ImportWines1) =
        make("ImportWinesAction", "Import Wines...", &TWineTransfer::ImportWinesActionExecute);
    std::tie(ExportWinesAction, ExportWines1) =
        make("ExportWinesAction", "Export Wines...", &TWineTransfer::ExportWinesActionExecute);
    fileMenu->Add(ImportWines1);
    fileMenu->Add(ExportWines1);
}

void TWineTransfer::ExportWinesActionExecute(TObject*) {
    std::string file;
    int filter = 0;
    TExportChecks checks;
    if (!ChooseFile(m_form, true, file, filter, checks))
        return;
    const QString suffix = QFileInfo(QString::fromLocal8Bit(file)).suffix().toLower();
    const bool html = suffix == "html" || suffix == "htm" || (suffix.isEmpty() && filter == 1);
    if (suffix.isEmpty())
        file += html ? ".html" : ".csv";
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // A notes edit still in the memo belongs in the file too.
        const std::vector<std::string> labels = m_form->OwnLabels();
        const std::string pictures = checks.WithPictures && !html ? PicturesFolder(file) : std::string();
        const uint64_t count =
            WineDataModule->ExportWines(file, html ? TExportFormat::efHtml : TExportFormat::efCsv,
                                        {checks.ForSpreadsheets, labels, pictures});
        QGuiApplication::restoreOverrideCursor();
        ShowMessage("Exported " + std::to_string(count) + (count == 1 ? " wine" : " wines") + " to " + file +
                    (pictures.empty() ? "" : ", their pictures to " + pictures) + ".");
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        ReportFailure("Export Wines", e);
    }
}

void TWineTransfer::ImportWinesActionExecute(TObject*) {
    std::string file;
    int filter = 0;
    TExportChecks unused;
    if (!ChooseFile(m_form, false, file, filter, unused))
        return;
    QProgressDialog progress(
        QString("Importing wines from %1...").arg(QFileInfo(QString::fromLocal8Bit(file)).fileName()),
        "Cancel", 0, 1000, m_form);
    progress.setObjectName("ImportProgressDialog");
    progress.setWindowTitle("Import Wines");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setValue(0);
    const TImportProgress report = [&](uint64_t done, uint64_t total, uint64_t) {
        progress.setValue(total ? static_cast<int>(done * 1000 / total) : 1000);
        QApplication::processEvents();
        // A termination signal ends the run; the import stops at this batch instead of holding the
        // end up until the whole file is in.
        return !progress.wasCanceled() && !(Application && Application->TerminationRequested());
    };

    TImportSummary summary;
    try {
        summary = WineDataModule->ImportWines(file, report);
        progress.close();
        // The list holds the wines now; its count must not wait for the next action.
        m_form->ShowWineCount();
    } catch (const std::exception& e) {
        progress.close();
        m_form->ShowWineCount();
        if (dynamic_cast<const EImportCancelled*>(&e) && Application && Application->TerminationRequested())
            TApplication::Log(Application->Title() +
                              ": Import Wines. Cancelled by a termination signal: no wines " +
                              "imported from " + file + ".");
        else if (dynamic_cast<const EImportCancelled*>(&e))
            ShowMessage("Import cancelled: no wines imported.");
        else
            ReportFailure("Import Wines", e, "\nNo wines imported.");
        return;
    }
    if (const Exception* reload = WineDataModule->LastFailure())
        ReportFailure("Import Wines", "The list could not be read again: " + reload->Message());
    std::string said = DescribeImport(summary);
    // An export with pictures left them in the folder beside the file: they come back with it.
    if (const std::string pictures = PicturesFolder(file);
        QFileInfo(QString::fromLocal8Bit(pictures)).isDir()) {
        try {
            said += "\nPictures from " + pictures + ": " +
                    WineDataModule->ImportCsvPictures(file, pictures).Sentence();
        } catch (const std::exception& e) {
            said += "\nThe pictures in " + pictures + " could not be kept: " + e.what();
        }
    }
    ShowMessage(said);
}

std::string TWineTransfer::PicturesFolder(const std::string& csvFile) {
    const QFileInfo info(QString::fromLocal8Bit(csvFile));
    return info.dir().filePath(info.completeBaseName() + " pictures").toLocal8Bit().toStdString();
}
