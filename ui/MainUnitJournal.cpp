// The main window's journal: which one, its load and connection, and what is written at close.

#include "platform/core/ProgramPlaces.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/DocumentWindow.h"
#include "platform/forms/Edit.h"
#include "platform/forms/StatusBar.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/MainUnitText.h"
#include "ui/ServerLogin.h"
#include "ui/SharedJournal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

namespace {
std::string DefaultDatabasePath() {
    return ProgramFilePath(TUserPlace::upData, "Wines.fdb");
}

// An installed program starts a new user with an empty journal in the user's data folder; a path
// the user chose, and a portable copy's journal, are never made up.
std::optional<Exception> CreateMissingDefaultJournal(const std::string& path) {
    if (IsPortable() || path != DefaultDatabasePath() || FileExists(path))
        return std::nullopt;
    try {
        WineDataModule->CreateJournal(path);
        return std::nullopt;
    } catch (const Exception& e) {
        return e;
    } catch (const std::exception& e) {
        return Exception(e.what());
    }
}

// Keeps the user's clicks and keys from the window while the wines load: the commands, the grid
// and the memo would reach a cache that is half filled. Moving, resizing and closing the window
// are not input to it and go on. A modal dialog (the server login) gets its input as ever.
class TInputHold : public QObject {
public:
    TInputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return QApplication::activeModalWidget() == nullptr;
        default:
            return false;
        }
    }
};

std::string LoadProgressText(int64_t read, int64_t total) {
    std::string text = "Loading wines: " + std::to_string(read);
    if (total >= read)
        text += " of " + std::to_string(total);
    return text;
}
} // namespace

void TMainFrm::LoadJournal() {
    if (!WineDataModule || m_closedWhileLoading || (Application && Application->Terminated()))
        return;
    bool connected = false;
    std::optional<Exception> creationFailure;
    {
        m_loading = true;
        m_loadTotal = -1;
        m_loadStart = m_lastLoadTick = std::chrono::steady_clock::now();
        TInputHold hold;
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        const auto done = qScopeGuard([this] {
            QGuiApplication::restoreOverrideCursor();
            m_loading = false;
        });
        WineDataModule->OnLoadProgress = [this](int64_t read) { return LoadProgress(read); };
        creationFailure = CreateMissingDefaultJournal(DatabasePathEdit->Text());
        connected = WineDataModule->Connect(DatabasePathEdit->Text());
    }
    if (m_closedWhileLoading || WineDataModule->LoadAbandoned()) {
        // The window is going: nothing more to show, and the run ends as after any close.
        WineDataModule->OnLoadProgress = nullptr;
        return;
    }
    // A server that wants another login asks for it; the embedded engine never does.
    if (!connected && WineDataModule->LoginRefused()) {
        TInputHold hold;
        m_loading = true;
        const auto done = qScopeGuard([this] { m_loading = false; });
        connected = ConnectWithLogin(*WineDataModule, DatabasePathEdit->Text(), UserNameEdit, PasswordEdit);
    }
    WineDataModule->OnLoadProgress = nullptr;
    if (m_closedWhileLoading || WineDataModule->LoadAbandoned())
        return;
    if (connected) {
        if (const Exception* index = WineDataModule->IndexFailure())
            TApplication::Log("No index on WINES.ID could be added, so every save reads the whole table: " +
                              OneLine(index->Message()));
        StatusBar1->SetSimpleText("");
        m_journalWindow.Claim(DatabasePathEdit->Text(), [this] { BringForward(); });
        ShowWineCount();
        // Bound once the cache is whole, so the grid resets once and never sees it half filled.
        WinesDBGrid->SetDataSource(&WineDataModule->WinesDS);
        WineNotesMemo->SetDataSource(&WineDataModule->WinesDS);
        PrepareFindWhenIdle();
        // What other computers saved while the wines were read.
        JournalReceiver->TakeWhenFree();
        return;
    }
    WinesDBGrid->SetDataSource(nullptr);
    WineNotesMemo->SetDataSource(nullptr);
    // The engine holds a journal for one process: most often that is this program's other window,
    // which started moments before this one. That window takes over, and this one goes.
    if (TDocumentWindow::HandOver(DatabasePathEdit->Text(), [this] {
            ShowMessage(JournalOpenElsewhereText(DatabasePathEdit->Text()));
        })) {
        StatusBar1->SetSimpleText("");
        Close();
        return;
    }
    // The box keeps its wording; the reason goes where a user and a log can read it.
    const Exception* failure = creationFailure ? &*creationFailure : WineDataModule->LastFailure();
    const std::string reason = OneLine(Said(failure));
    StatusBar1->SetSimpleText(reason);
    TApplication::Log("Cannot connect to the Wine Database. " + reason);
    ReportFailure("", "Cannot connect to the Wine Database.");
}

std::string JournalOpenElsewhereText(const std::string& journal) {
    return "The journal " + journal + " is open in another Korvane Journal window.";
}

void TMainFrm::BringForward() {
    if (WindowState() == TWindowState::wsMinimized)
        SetWindowState(TWindowState::wsNormal);
    show();
    raise();
    activateWindow();
    // A dialog open over the window (the editor, a box) stays in front and keeps the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TMainFrm::PrepareFindWhenIdle() {
    // A large journal's texts take a second or more to ready for the find box: done a few
    // milliseconds at a time while the window waits for its user, the first letter typed only
    // reads them, and nothing the user does waits longer than one step. The steps start once the
    // rows had their moment to paint.
    auto* steps = new QTimer(this);
    connect(steps, &QTimer::timeout, this, [steps] {
        if (!WineDataModule || !WineDataModule->PrepareFind(std::chrono::milliseconds(8))) {
            steps->stop();
            steps->deleteLater();
        }
    });
    QTimer::singleShot(FindStepsDelayMs, steps, [steps] { steps->start(0); });
}

bool TMainFrm::LoadProgress(int64_t winesRead) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - m_lastLoadTick >= milliseconds(LoadTickMs)) {
        m_lastLoadTick = now;
        if (now - m_loadStart >= milliseconds(LoadMomentMs)) {
            if (m_loadTotal < 0) {
                try {
                    m_loadTotal = WineDataModule->WineCount();
                } catch (const std::exception&) {
                    m_loadTotal = 0; // the progress shows without its total
                }
            }
            StatusBar1->SetSimpleText(LoadProgressText(winesRead, m_loadTotal));
        }
        QCoreApplication::processEvents();
    }
    return !m_closedWhileLoading && !(Application && Application->Terminated());
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    // The load in progress stops at its next step; the close goes on as any other.
    if (m_loading)
        m_closedWhileLoading = true;
    // A notes edit still in the memo is written before the run's transaction ends.
    if (WineDataModule && WineNotesMemo->DataSource() != nullptr)
        TApplication::GuardCall([] { WineDataModule->SaveNotes(); });
    TForm::closeEvent(event);
}

void TMainFrm::ScheduleNotesSave() {
    // The memo posts its text when another row becomes current; a command that posts its own
    // change applies it within the same event, so by the time this runs only the memo's is left.
    if (m_notesSavePending)
        return;
    m_notesSavePending = true;
    QTimer::singleShot(0, this, [this] {
        m_notesSavePending = false;
        if (!WineDataModule || !WineDataModule->HasUnsavedEdit())
            return;
        // After a lost server the notes wait in the cache for the next try rather than being
        // refused and dropped.
        if (!ReconnectIfLost("Save Notes"))
            return;
        TApplication::GuardCall([] { WineDataModule->SaveNotes(); });
    });
}

void TMainFrm::SetDefaultDatabasePath() {
    if (Trim(DatabasePathEdit->Text()).empty())
        DatabasePathEdit->SetText(DefaultDatabasePath());
}
