// The main window on a journal shared on a server: what other computers saved comes in, Refresh
// reads everything again, a lost server is attached again before the next write, and conflicts
// are asked about.

#include "platform/core/DateTime.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TextCodec.h"
#include "store/WineDM.h"
#include "store/WineFields.h"
#include "ui/ConflictDlg.h"
#include "ui/MainUnit.h"
#include "ui/MainUnitText.h"
#include "ui/SharedJournal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <algorithm>

namespace {
const char* const kServerLostNote =
    "The journal server is not answering: other computers' changes show once it is back (F5).";

// A call that may wait for the network: the pointer says so for its length.
auto BusyWhile() {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    return qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
}
} // namespace

void TMainFrm::ShowJournalNews(const QString& text) {
    // A long wine name must not crowd out the counts: the panel takes at most two thirds of the
    // bar, and its tooltip has the whole line.
    const int room = std::max(120, StatusBar1->width() * 2 / 3);
    JournalChangesLabel->setText(JournalChangesLabel->fontMetrics().elidedText(text, Qt::ElideRight, room));
    JournalChangesLabel->setToolTip(text);
    // An empty panel would still draw its frame.
    JournalChangesLabel->setVisible(!text.isEmpty());
}

bool TMainFrm::TakeInJournalChanges() {
    if (!WineDataModule || !WineDataModule->WinesCDS.Active())
        return false;
    const TRemoteChanges changes = WineDataModule->TakeJournalChanges();
    if (WineDataModule->ServerLost()) {
        ShowJournalNews(QString::fromLatin1(kServerLostNote));
        return false;
    }
    if (changes.Any()) {
        ShowJournalNews(DecodeText(RemoteChangesText(changes, Date())));
        ShowWineCount();
    } else if (const Exception* failure = WineDataModule->LastFailure()) {
        TApplication::Log("Other computers' changes could not be read: " + OneLine(failure->Message()));
    }
    return changes.Waiting > 0;
}

bool TMainFrm::ReconnectIfLost(const char* command) {
    if (!WineDataModule || !WineDataModule->ServerLost())
        return true;
    bool back = false;
    {
        const auto busy = BusyWhile();
        back = WineDataModule->Reconnect();
    }
    if (back) {
        ShowJournalNews({});
        ShowWineCount();
        return true;
    }
    ReportFailure(command, "The journal server still cannot be reached: " +
                               OneLine(Said(WineDataModule->LastFailure())));
    return false;
}

void TMainFrm::RefreshActionExecute(TObject*) {
    if (!WineDataModule || !WineDataModule->WinesCDS.Active() || m_loading)
        return;
    const TJournalReceiver::THold hold(JournalReceiver);
    if (!ReconnectIfLost("Refresh"))
        return;
    // A notes edit still being typed is written first: the reading again would drop it.
    TApplication::GuardCall([] { WineDataModule->SaveNotes(); });
    bool done = false;
    {
        const auto busy = BusyWhile();
        done = WineDataModule->Refresh();
    }
    ShowWineCount();
    if (!done) {
        ReportFailure("Refresh", Said(WineDataModule->LastFailure()));
        return;
    }
    ShowJournalNews({});
}

bool TMainFrm::AskAboutSaveConflicts(std::vector<TFieldConflict>& conflicts) {
    // Custom fields by the names the user gave them, as the grid and the editor show them.
    const std::vector<std::string> labels = OwnLabels();
    for (TFieldConflict& conflict : conflicts)
        if (conflict.Field && conflict.Field->OwnLabel > 0)
            conflict.Caption = FieldCaption(*conflict.Field, labels);
    // Over the editor when a page of it saves, else over the window.
    QWidget* modal = QApplication::activeModalWidget();
    const bool chosen = AskAboutConflicts(modal ? modal : this, conflicts);
    m_conflictsCancelled = !chosen;
    return chosen;
}
