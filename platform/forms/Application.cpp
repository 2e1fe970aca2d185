#include "platform/forms/Application.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QEventLoop>
#include <algorithm>

TApplication* Application = nullptr;

namespace {
std::function<void()>& StartUpHook() {
    static std::function<void()> hook;
    return hook;
}

void ErrorBox(const std::string& message, const std::string& caption) {
    try {
        MessageDlg(message, caption, mtError, mbOK, mrOk, mrOk);
    } catch (...) {
        // Nothing is left to report with.
    }
}
} // namespace

TApplication::TApplication(int& argc, char** argv) {
    if (!QApplication::instance())
        m_qtApp = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterDesignFonts();
    m_title = TitleFromExeName(ExecutablePath());
    Application = this;
}

// The windows are laid out in pixels for Tahoma and MS Sans Serif. Where the system has metric-compatible
// versions of them that fontconfig does not list (Debian's fonts-wine), the program uses them; elsewhere
// the usual substitutes stand in.
void TApplication::RegisterDesignFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/ms_sans_serif.ttf"})
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

TApplication::~TApplication() {
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
    m_qtApp.reset();
}

void TApplication::SetStartUpHook(std::function<void()> hook) {
    StartUpHook() = std::move(hook);
}

void TApplication::Initialize() {
    if (StartUpHook())
        StartUpHook()();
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

void TApplication::HandleException(const std::exception& error) {
    try {
        if (OnException) {
            OnException(error);
            return;
        }
    } catch (...) {
        // A failing handler falls back to the plain report.
    }
    ErrorBox(error.what(), m_title);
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
        ErrorBox(e.what(), "Error");
    } catch (...) {
        ErrorBox("Unknown failure", "Error");
    }
}

int TApplication::RunGuarded(const std::function<void()>& program) {
    try {
        program();
        return 0;
    } catch (const std::exception& e) {
        ErrorBox(e.what(), m_title);
    } catch (...) {
        ErrorBox("Unknown failure", m_title);
    }
    DestroyComponents();
    return 1;
}

void TApplication::ModalLoopStarted(QEventLoop* loop) {
    m_modalLoops.push_back(loop);
}

void TApplication::ModalLoopEnded(QEventLoop* loop) {
    m_modalLoops.erase(std::remove(m_modalLoops.begin(), m_modalLoops.end(), loop), m_modalLoops.end());
}
