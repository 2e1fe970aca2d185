#include "platform/forms/Application.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TerminationSignals.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>

TApplication* Application = nullptr;

namespace {
// How long dialogs get to close after a termination signal before the loops are simply ended: short
// enough that the tear-down after it still ends the process within three seconds.
constexpr std::chrono::milliseconds kTerminationGrace(2000);
} // namespace

TApplication::TApplication(int& argc, char** argv) {
    const bool ownQtApp = !QApplication::instance();
    if (ownQtApp) {
        // Before Qt starts its threads, so that they inherit the block.
        BlockTerminationSignals();
        m_qtApp = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterDesignFonts();
    m_title = TitleFromExeName(ExecutablePath());
    Application = this;
    if (ownQtApp)
        ListenForTerminationSignals();
}

// The windows are laid out in pixels for Tahoma and MS Sans Serif. Where the system has metric-compatible
// versions of them that fontconfig does not list (Debian's fonts-wine), the program uses them; elsewhere
// the usual substitutes stand in, and the forms grow with them (TForm::TextGrowth).
void TApplication::RegisterDesignFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // A bitmap font has its glyphs at a few pixel sizes only: on a scaled display it would draw
    // them small and spread apart. Tahoma, its successor, stands in there.
    bool unscaled = true;
    for (const QScreen* screen : QGuiApplication::screens())
        unscaled = unscaled && screen->devicePixelRatio() == 1.0;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/ms_sans_serif.ttf"}) {
        if (!QFile::exists(QString::fromLatin1(file)))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0 || unscaled)
            continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!QFontDatabase::isSmoothlyScalable(family)) {
                QFontDatabase::removeApplicationFont(id);
                QFont::insertSubstitution(family, QStringLiteral("Tahoma"));
                break;
            }
        }
    }
}

TApplication::~TApplication() {
    DestroyComponents();
    m_signalNotifier.reset();
    CloseTerminationSignalFd(m_signalFd);
    if (Application == this)
        Application = nullptr;
    m_qtApp.reset();
}

std::string TApplication::TitleFromExeName(const std::string& exePath) {
    std::string name = exePath.substr(
        exePath.find_last_of("/\\") == std::string::npos ? 0 : exePath.find_last_of("/\\") + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    if (name.size() > 1)
        name = name.substr(0, 1) + LowerCaseAscii(name.substr(1));
    return name;
}

void TApplication::Run() {
    if (m_mainForm) {
        m_mainForm->Show();
        if (!m_terminated) {
            m_running = true;
            QApplication::exec();
            m_running = false;
        }
    }
    DestroyComponents();
}

void TApplication::Terminate() {
    m_terminated = true;
    for (QEventLoop* loop : m_modalLoops)
        loop->exit();
    // exit() leaves every running loop, message boxes included (quit() would first try to close
    // the windows itself). Outside Run it would also make every later loop return at once.
    if (m_running)
        QCoreApplication::exit(0);
}

void TApplication::DestroyComponents() {
    while (!m_owned.empty()) {
        Owned owned = std::move(m_owned.back());
        m_owned.pop_back();
        if (owned.Form && owned.Form == m_mainForm)
            m_mainForm = nullptr;
        Guard(owned.Destroy);
    }
}

void TApplication::AbandonComponents() {
    for (const Owned& owned : m_owned)
        if (owned.Form)
            owned.Form->hide();
    m_owned.clear();
    m_mainForm = nullptr;
}

void TApplication::HandleException(const std::exception& error) {
    try {
        if (OnException) {
            OnException(error);
            return;
        }
    } catch (...) {
        // A failing handler falls back to the plain report.
    }
    ReportError(error.what(), m_title);
}

void TApplication::Log(const std::string& line) {
    if (Application && Application->OnLog)
        Application->OnLog(line);
}

void TApplication::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception("Unknown failure"));
    }
}

void TApplication::GuardCall(const std::function<void()>& handler) {
    if (Application) {
        Application->Guard(handler);
        return;
    }
    try {
        handler();
    } catch (const std::exception& e) {
        ReportError(e.what(), "Error");
    } catch (...) {
        ReportError("Unknown failure", "Error");
    }
}

int TApplication::RunGuarded(const std::function<void()>& program) {
    try {
        program();
        return 0;
    } catch (const std::exception& e) {
        ReportError(e.what(), m_title);
    } catch (...) {
        ReportError("Unknown failure", m_title);
    }
    DestroyComponents();
    return 1;
}

void TApplication::ListenForTerminationSignals() {
    if (m_signalNotifier)
        return;
    BlockTerminationSignals();
    m_signalFd = OpenTerminationSignalFd();
    if (m_signalFd < 0)
        return;
    m_signalNotifier = std::make_unique<QSocketNotifier>(m_signalFd, QSocketNotifier::Read);
    QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated,
                     [this] { TerminationSignalArrived(); });
}

void TApplication::TerminationSignalArrived() {
    int taken = 0;
    while (TakeTerminationSignal(m_signalFd) != 0)
        ++taken;
    if (taken == 0)
        return;
    if (m_terminationRequested) {
        // Asked again while closing: stop waiting for anything.
        EndEveryLoop();
        return;
    }
    m_terminationRequested = true;
    m_terminationDeadline = std::chrono::steady_clock::now() + kTerminationGrace;
    CloseForTermination();
}

// Cancels the topmost modal dialog and comes back once its run has returned, until none is left;
// then closes the main form as its close button does. A dialog that does not go within the grace
// time is left behind by ending every loop. After the main form has closed (a box shown while the
// program tears itself down) only the dialogs are cancelled.
void TApplication::CloseForTermination() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (std::chrono::steady_clock::now() >= m_terminationDeadline) {
            if (!m_terminated && m_mainForm)
                m_mainForm->Close();
            EndEveryLoop();
            return;
        }
        if (auto* form = dynamic_cast<TForm*>(modal))
            form->Close();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(10, m_signalNotifier.get(), [this] { CloseForTermination(); });
        return;
    }
    if (m_terminated)
        return;
    if (m_mainForm)
        m_mainForm->Close();
    if (!m_terminated)
        Terminate();
}

void TApplication::EndEveryLoop() {
    Terminate();
    // Also outside Run, where Terminate leaves the loops alone: this loop and every later one
    // returns at once, as nobody is left to answer them.
    QCoreApplication::exit(0);
}

void TApplication::ModalLoopStarted(QEventLoop* loop) {
    m_modalLoops.push_back(loop);
}

void TApplication::ModalLoopEnded(QEventLoop* loop) {
    m_modalLoops.erase(std::remove(m_modalLoops.begin(), m_modalLoops.end(), loop), m_modalLoops.end());
}
