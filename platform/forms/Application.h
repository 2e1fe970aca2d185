#pragma once

#include "platform/forms/FormTypes.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class QApplication;
class QEventLoop;
class QSocketNotifier;
class TForm;

/// The program's application object: owns the start-up objects, runs the event loop, and is the
/// default error report. One exists at a time; it sets the global `Application`.
///
/// A main() looks like:
///     TApplication app(argc, argv);
///     return app.RunGuarded([&] {
///         Application->Initialize();
///         Application->CreateForm(MainFrm);
///         ...
///         Application->Run();
///     });
class TApplication {
public:
    /// Creates the QApplication unless one exists already (tests create their own); the one that
    /// creates it also listens for termination signals.
    TApplication(int& argc, char** argv);
    /// Destroys the owned objects still alive, the last created first.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// The start's first step, before any form is created; nothing needs readying today.
    void Initialize() {}

    /// Creates a T (a form or any other component such as a data module), owns it and stores it in
    /// `ref`; the first TForm created becomes the MainForm. A failure of T's constructor reaches
    /// the caller and nothing is stored.
    template <class T> void CreateForm(T*& ref) {
        T* instance = new T();
        ref = instance;
        TForm* form = nullptr;
        if constexpr (std::is_base_of_v<TForm, T>)
            form = instance;
        m_owned.push_back({form, [instance] { delete instance; }});
        if (form && !m_mainForm)
            m_mainForm = form;
    }
    TForm* MainForm() const { return m_mainForm; }
    /// Number of objects owned now.
    int ComponentCount() const { return static_cast<int>(m_owned.size()); }

    /// Shows the main form and runs the event loop until the main form is closed or Terminate is
    /// called; then destroys the owned objects, the last created first.
    void Run();
    /// Ends the event loop (and any modal run: it ends with mrCancel).
    void Terminate();
    bool Terminated() const { return m_terminated; }
    /// Destroys the owned objects, the last created first; a failure of one is reported and the
    /// others are destroyed all the same.
    void DestroyComponents();
    /// For a start that goes no further: the owned objects are let go without their tear-down, so
    /// that nothing of this run is saved; they live, hidden, to the end of the process.
    void AbandonComponents();

    /// Default: the executable's file name without extension, first letter kept, the rest lower
    /// case ("KorvaneJournal" -> "Korvanejournal").
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    static std::string TitleFromExeName(const std::string& exePath);

    /// The default error report: a message box with the failure's message (or OnException when
    /// set); the program goes on. Never raises.
    void HandleException(const std::exception& error);
    std::function<void(const std::exception&)> OnException;

    /// Where the program's log lines go: what no box can tell (after a termination signal) and
    /// what a box leaves out. The program's main sends them to standard error; without one they
    /// are dropped.
    std::function<void(const std::string& line)> OnLog;
    /// A line for the live Application's log.
    static void Log(const std::string& line);

    /// Runs an event handler: any failure goes to HandleException, none leaves this call.
    void Guard(const std::function<void()>& handler);
    /// Guard through the live Application; with none, the failure goes straight to an error box.
    static void GuardCall(const std::function<void()>& handler);

    /// Runs the program's start-up and loop. A failure escaping it is the last resort: its message
    /// is shown in an error box, the owned objects are destroyed, and 1 is returned (0 otherwise).
    int RunGuarded(const std::function<void()>& program);

    /// From now on SIGTERM, SIGINT and SIGHUP close the main form as its close button does, once
    /// any modal dialog has been cancelled; they are blocked in the calling thread, so call it
    /// before other threads start. The process keeps them blocked to its end.
    void ListenForTerminationSignals();
    /// A termination signal arrived: nobody may be left to answer a box, so from then on the
    /// default error report goes to the log (OnLog) instead, and any other box answers with its
    /// cancel button without showing.
    bool TerminationRequested() const { return m_terminationRequested; }

    /// Modal runs in progress, for Terminate (used by TForm).
    void ModalLoopStarted(QEventLoop* loop);
    void ModalLoopEnded(QEventLoop* loop);

    /// Makes the design's fonts known where the system has them (once; needs the QApplication).
    /// Every form does it, also one made without an application object.
    static void RegisterDesignFonts();

private:
    void TerminationSignalArrived();
    void CloseForTermination();
    void EndEveryLoop();
    std::unique_ptr<QApplication> m_qtApp;
    struct Owned {
        TForm* Form; // nullptr for other components
        std::function<void()> Destroy;
    };
    std::vector<Owned> m_owned;
    std::vector<QEventLoop*> m_modalLoops;
    TForm* m_mainForm = nullptr;
    std::string m_title;
    bool m_terminated = false;
    bool m_running = false;
    bool m_terminationRequested = false;
    int m_signalFd = -1;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    std::chrono::steady_clock::time_point m_terminationDeadline;
};

extern TApplication* Application;
