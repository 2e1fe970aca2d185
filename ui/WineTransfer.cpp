#include "ui/WineTransfer.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MenuItem.h"
#include "store/WineDM.h"
#include "store/WineExport.h"
#include "store/WineImport.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

TWineTransfer::TFileDialogHook& Hook() {
    static TWineTransfer::TFileDialogHook hook;
    return hook;
}

const char* const kCsvFilter = "CSV files (*.csv)";
const char* const kHtmlFilter = "Cellar list, HTML (*.html *.htm)";

// The file dialog; false when the user cancelled.
bool ChooseFile(QWidget* parent, bool save, std::string& fileName, int& filter) {
    if (Hook())
        return Hook()(save, fileName, filter);
    QString selected = filter == 1 ? kHtmlFilter : kCsvFilter;
    const QString filters =
        save ? QString(kCsvFilter) + ";;" + kHtmlFilter : QString(kCsvFilter) + ";;All files (*)";
    const QString name =
        save ? QFileDialog::getSaveFileName(parent, "Export Wines", QString::fromStdString(fileName), filters,
                                            &selected)
             : QFileDialog::getOpenFileName(parent, "Import Wines", QString::fromStdString(fileName), filters,
                                            &selected);
    if (name.isEmpty())
        return false;
    fileName = name.toLocal8Bit().toStdString();
    filter = selected == kHtmlFilter ? 1 : 0;
    return true;
}

// A small text file, replaced when it exists; raises with the system's reason.
void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw Exception("cannot write " + path + ": " + std::strerror(errno));
}

} // namespace

TWineTransfer::TFileDialogHook TWineTransfer::SetFileDialogHook(TFileDialogHook hook) {
    TFileDialogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

TWineTransfer::TWineTransfer(TMainFrm* form, TMenuItem* fileMenu) : QObject(form), m_form(form) {
    auto make = [this](const char* name, const char* caption, void (TWineTransfer::*handler)(TObject*)) {
        auto* action = new TAction(m_form->ActionList);
        action->Name = name;
        action->SetCaption(caption);
        action->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
        auto* item = new TMenuItem(m_form);
        item->Name = std::string(name, std::string_view(name).find("Action")) + "1";
        item->SetAction(action);
        return std::make_pair(action, item);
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
    if (!ChooseFile(m_form, true, file, filter))
        return;
    const QString suffix = QFileInfo(QString::fromLocal8Bit(file)).suffix().toLower();
    const bool html = suffix == "html" || suffix == "htm" || (suffix.isEmpty() && filter == 1);
    if (suffix.isEmpty())
        file += html ? ".html" : ".csv";
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // A notes edit still in the memo belongs in the file too.
        const std::vector<std::string> labels = m_form->OwnLabels();
        const uint64_t count = WineDataModule->ExportWines(
            file, html ? TExportFormat::efHtml : TExportFormat::efCsv, {false, labels});
        // The header row keeps the column names a reader of the file expects; what the user calls
        // the own fields goes beside it.
        if (!html)
            WriteTextFile(file + ".columns.txt", DescribeCsvColumns(labels));
        QGuiApplication::restoreOverrideCursor();
        ShowMessage("Exported " + std::to_string(count) + (count == 1 ? " wine" : " wines") + " to " + file +
                    ".");
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        ShowMessage(std::string("Export Wines. ") + e.what());
    }
}

void TWineTransfer::ImportWinesActionExecute(TObject*) {
    std::string file;
    int filter = 0;
    if (!ChooseFile(m_form, false, file, filter))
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
        return !progress.wasCanceled();
    };

    TImportSummary summary;
    try {
        summary = WineDataModule->ImportWines(file, report);
        progress.close();
    } catch (const std::exception& e) {
        progress.close();
        if (dynamic_cast<const EImportCancelled*>(&e))
            ShowMessage("Import cancelled: no wines imported.");
        else
            ShowMessage(std::string("Import Wines. ") + e.what() + "\nNo wines imported.");
        return;
    }
    if (!WineDataModule->ReloadError.empty())
        ShowMessage("Import Wines. The list could not be read again: " + WineDataModule->ReloadError);
    ShowMessage(DescribeImport(summary));
}
