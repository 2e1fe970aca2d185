#include "ui/BackupCommands.h"

#include "platform/core/BackupFolder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/BackupJob.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbServices.h"
#include "platform/forms/Action.h"
#include "platform/forms/ActionList.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Edit.h"
#include "platform/forms/FileDialogFolders.h"
#include "platform/forms/MenuItem.h"
#include "settings/FrmSettings.h"
#include "store/WineDM.h"
#include "ui/FormControls.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <future>

namespace {

const char* const kBackupFilter = "Backups (*.fbk *.gbk)";
const char* const kJournalFilter = "Journals (*.fdb)";

// The file dialog of `dialog`, or the test's answer; false when the user cancelled.
bool ChooseFile(QWidget* parent, TBackupCommands::TDialog dialog, std::string& fileName) {
    using TDialog = TBackupCommands::TDialog;
    fileName = FileDialogStart(TFileKind::fkDocument, fileName);
    bool chosen = false;
    if (TBackupCommands::FileDialogHook) {
        chosen = TBackupCommands::FileDialogHook(dialog, fileName);
    } else {
        const bool save = dialog != TDialog::RestoreFrom;
        const char* title = dialog == TDialog::BackUpTo      ? "Back Up Journal"
                            : dialog == TDialog::RestoreFrom ? "Restore Journal: the Backup"
                                                             : "Restore Journal: the New Journal";
        QFileDialog box(parent, title, QString::fromLocal8Bit(fileName),
                        QString(dialog == TDialog::RestoreInto ? kJournalFilter : kBackupFilter) +
                            ";;All files (*)");
        box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        box.setDefaultSuffix(dialog == TDialog::RestoreInto ? "fdb" : "fbk");
        chosen = box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty();
        if (chosen)
            fileName = box.selectedFiles().first().toLocal8Bit().toStdString();
    }
    if (chosen)
        RememberFileDialogFolder(TFileKind::fkDocument, fileName);
    return chosen;
}

// The journal file the window has open with the embedded engine; empty when none is.
std::string OpenJournal() {
    if (!WineDataModule || !WineDataModule->WinesIBDatabase.Connected())
        return {};
    return WineDataModule->WinesIBDatabase.DatabaseName;
}

std::string WithSuffix(std::string file, const char* suffix) {
    if (QFileInfo(QString::fromLocal8Bit(file)).suffix().isEmpty())
        file += suffix;
    return std::filesystem::absolute(file).string();
}

// A progress dialog over `form` that looks at `finished` every few milliseconds, the window
// living meanwhile, and shows `line()` under `text`; true when it ran to the end, false when the
// user (or a termination signal) cancelled.
bool Follow(QWidget* form, const char* name, const QString& caption, const QString& text, bool cancellable,
            const std::function<bool()>& finished, const std::function<std::string()>& line) {
    QProgressDialog progress(text, cancellable ? "Cancel" : QString(), 0, 0, form);
    progress.setObjectName(name);
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    if (!cancellable)
        progress.setCancelButton(nullptr);
    progress.show();
    QEventLoop loop;
    QTimer look;
    bool cancelled = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (TBackupCommands::ProgressHook)
            TBackupCommands::ProgressHook();
        if (cancellable && (progress.wasCanceled() || (Application && Application->TerminationRequested()))) {
            cancelled = true;
            loop.quit();
            return;
        }
        if (finished()) {
            loop.quit();
            return;
        }
        const std::string said = line();
        if (!said.empty())
            progress.setLabelText(text + "\n" + QString::fromLocal8Bit(said).trimmed());
    });
    look.start(30);
    if (!finished())
        loop.exec();
    progress.close();
    return !cancelled;
}

} // namespace

TBackupCommands::TBackupCommands(TMainFrm* form, TMenuItem* fileMenu) : QObject(form), m_form(form) {
    auto make = [this](const char* name, const char* caption, void (TBackupCommands::*handler)(TObject*)) {
        return MakeMenuCommand(m_form->ActionList, m_form, name, caption,
                               [this, handler](TObject* sender) { (this->*handler)(sender); });
    };
    std::tie(BackUpJournalAction, BackUpJournal1) =
        make("BackUpJournalAction", "Back Up Journal...", &TBackupCommands::BackUpJournalActionExecute);
    std::tie(RestoreJournalAction, RestoreJournal1) =
        make("RestoreJournalAction", "Restore Journal...", &TBackupCommands::RestoreJournalActionExecute);
    fileMenu->Add(BackUpJournal1);
    fileMenu->Add(RestoreJournal1);
}

void TBackupCommands::BackUpJournalActionExecute(TObject*) {
    const std::string journal = OpenJournal();
    if (journal.empty()) {
        ShowMessage("No journal is open to back up.");
        return;
    }
    if (FbIsServerPath(journal)) {
        ShowMessage("The journal " + journal +
                    " is kept by a database server: back it up on the server "
                    "(gbak -b there).");
        return;
    }
    std::string file = BackupFileName(journal, std::time(nullptr));
    if (!ChooseFile(m_form, TDialog::BackUpTo, file))
        return;
    file = WithSuffix(file, ".fbk");
    if (IsSameFile(file, journal)) {
        ShowMessage(file + " is the journal itself; choose another file.");
        return;
    }
    try {
        // What the notes box still holds is a change the user has made.
        WineDataModule->SaveNotes();
        TBackupJob job(WineDataModule->WinesIBDatabase.Client(), std::filesystem::absolute(journal).string(),
                       file, true);
        const QString name = QFileInfo(QString::fromLocal8Bit(file)).fileName();
        if (!Follow(
                m_form, "BackupProgressDialog", "Back Up Journal",
                QString("Backing up the journal to %1...").arg(name), true, [&job] { return job.Finished(); },
                [&job] { return job.LastLine(); })) {
            if (job.Abandon()) {
                ShowMessage("Backup cancelled: " + file + " was not written.");
                return;
            }
            // Too late to cancel: the backup was being put in place.
            job.Wait();
        }
        if (!job.Succeeded())
            throw Exception(job.Failure());
        ShowMessage("Backed up the journal to " + file + ".");
    } catch (const std::exception& e) {
        ReportFailure("Back Up Journal", e, "\nThe journal is as it was.");
    }
}

void TBackupCommands::RestoreJournalActionExecute(TObject*) {
    std::string backup;
    if (!ChooseFile(m_form, TDialog::RestoreFrom, backup))
        return;
    std::string journal =
        QFileInfo(QString::fromLocal8Bit(backup)).completeBaseName().toLocal8Bit().toStdString() +
        "-restored.fdb";
    if (!ChooseFile(m_form, TDialog::RestoreInto, journal))
        return;
    journal = WithSuffix(journal, ".fdb");
    const std::string open = OpenJournal();
    if (!open.empty() && !FbIsServerPath(open) && IsSameFile(journal, open)) {
        ShowMessage(journal + " is the journal open in this window. Restore into a new file; it can become "
                              "the journal of the next start.");
        return;
    }
    if (IsSameFile(journal, backup)) {
        ShowMessage(journal + " is the backup itself; choose another file.");
        return;
    }
    try {
        FbClient& client = WineDataModule ? WineDataModule->WinesIBDatabase.Client()
                                          : FbClient::Load(TIBDatabase::ClientLibraryName());
        // The file dialog asked before an existing file is chosen; it is replaced only by a complete
        // restore, and never while a program has it open.
        const bool replace = std::filesystem::exists(journal);
        const std::string from = std::filesystem::absolute(backup).string();
        std::future<void> restore = std::async(std::launch::async, [&client, from, journal, replace] {
            FbServices services(client);
            services.Restore(from, journal, replace);
        });
        const QString name = QFileInfo(QString::fromLocal8Bit(journal)).fileName();
        Follow(
            m_form, "RestoreProgressDialog", "Restore Journal",
            QString("Restoring the journal %1...").arg(name), false,
            [&restore] { return restore.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            [] { return std::string(); });
        restore.get();
    } catch (const std::exception& e) {
        ReportFailure("Restore Journal", e);
        return;
    }
    if (MessageDlg("Restored " + backup + " into " + journal + ".\nOpen it as the journal at the next start?",
                   "", mtConfirmation, mbYes | mbNo, mrYes, mrNo) != mrYes)
        return;
    m_form->DatabasePathEdit->SetText(journal);
    try {
        TFrmSettings().SaveEdit(m_form->DatabasePathEdit);
    } catch (const std::exception& e) {
        ReportFailure("Restore Journal", e);
    }
}
