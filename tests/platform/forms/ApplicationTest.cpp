// The application object: ownership and order of its objects, the main form, the loop, the
// default error report, termination signals and the title rule; and the run-time names forms get.

#include "platform/forms/Application.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBoxRecorder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

template <int N> class LoggedForm : public TForm {
public:
    LoggedForm() : TForm("LoggedForm" + std::to_string(N)) {
        Log().push_back("create " + Name());
        DoCreate();
    }
    ~LoggedForm() override {
        DoDestroy();
        Log().push_back("destroy " + Name());
    }
    void FormShow(TObject*) override { Log().push_back("show " + Name()); }
};

class LoggedModule : public TComponent {
public:
    LoggedModule() {
        SetDesignName("LoggedModule");
        Log().push_back("create " + Name());
    }
    ~LoggedModule() override { Log().push_back("destroy " + Name()); }
};

class FailingModule : public TComponent {
public:
    FailingModule() { throw ELibraryError("libfbclient.so.2: cannot open shared object file"); }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    int argc = 1;
    char arg0[16] = "test";
    char* argv[2] = {arg0, nullptr};
};

TEST_F(ApplicationTest, FirstFormIsMainFormAndObjectsDieInReverseOrder) {
    TApplication app(argc, argv);
    LoggedModule* module = nullptr;
    LoggedForm<1>* first = nullptr;
    LoggedForm<2>* second = nullptr;
    app.CreateForm(module); // not a form: cannot be the main form
    app.CreateForm(first);
    app.CreateForm(second);
    EXPECT_EQ(app.MainForm(), first);
    EXPECT_EQ(app.ComponentCount(), 3);

    app.DestroyComponents();
    const std::vector<std::string> expected = {"create LoggedModule", "create LoggedForm1",
                                               "create LoggedForm2",  "destroy LoggedForm2",
                                               "destroy LoggedForm1", "destroy LoggedModule"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(app.MainForm(), nullptr);
}

TEST_F(ApplicationTest, RunShowsMainFormUntilItClosesThenTearsDown) {
    TApplication app(argc, argv);
    LoggedForm<1>* mainForm = nullptr;
    LoggedForm<2>* hidden = nullptr;
    app.CreateForm(mainForm);
    app.CreateForm(hidden);
    QTimer::singleShot(0, [&] { mainForm->Close(); });
    app.Run();

    const std::vector<std::string> expected = {"create LoggedForm1", "create LoggedForm2", "show LoggedForm1",
                                               "destroy LoggedForm2", "destroy LoggedForm1"};
    EXPECT_EQ(Log(), expected);
    EXPECT_TRUE(app.Terminated());
}

TEST_F(ApplicationTest, FailureEscapingStartUpIsShownAndGivesExitCodeOne) {
    TMessageBoxRecorder boxes;
    TApplication app(argc, argv);
    LoggedForm<1>* mainForm = nullptr;
    FailingModule* module = nullptr;
    const int code = app.RunGuarded([&] {
        app.CreateForm(mainForm);
        app.CreateForm(module);
        app.Run();
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(module, nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "libfbclient.so.2: cannot open shared object file");
    EXPECT_EQ(boxes.Boxes()[0].Type, mtError);
    // Never shown, but torn down.
    const std::vector<std::string> expected = {"create LoggedForm1", "destroy LoggedForm1"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(app.RunGuarded([] {}), 0);
}

TEST_F(ApplicationTest, GuardSendsFailuresToTheDefaultReport) {
    TMessageBoxRecorder boxes;
    TApplication app(argc, argv);
    app.SetTitle("Korvanejournal");
    bool after = false;
    app.Guard([] { throw EConvertError("'7a' is not a valid integer value"); });
    app.Guard([] { throw 42; });
    after = true;
    EXPECT_TRUE(after);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "'7a' is not a valid integer value");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Korvanejournal");
    EXPECT_EQ(boxes.Boxes()[0].Buttons, static_cast<TMsgDlgButtons>(mbOK));
    EXPECT_FALSE(boxes.Boxes()[1].Text.empty());

    std::string seen;
    app.OnException = [&](const std::exception& e) { seen = e.what(); };
    app.Guard([] { throw Exception("to the hook"); });
    EXPECT_EQ(seen, "to the hook");
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(ApplicationTest, TerminateEndsAModalRunWithCancel) {
    TApplication app(argc, argv);
    TForm dialog("Dialog");
    QTimer::singleShot(0, [&] { app.Terminate(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(dialog.isVisible());
    // Once terminated, a modal run does not start at all.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

// ---- termination signals ----

// A main form that logs how it is closed and, when asked, fails while being destroyed.
class ClosingForm : public TForm {
public:
    ClosingForm() : TForm("ClosingForm") { DoCreate(); }
    ~ClosingForm() override { DoDestroy(); }
    void FormShow(TObject*) override { Log().push_back("show"); }
    void FormDestroy(TObject*) override {
        Log().push_back("destroy");
        if (SignalWhileReporting != 0)
            QTimer::singleShot(20, [] { std::raise(SignalWhileReporting); });
        if (FailOnDestroy)
            throw Exception("Unable to write to /nowhere/Test.INI");
    }
    static inline bool FailOnDestroy = false;
    // Raised once the failure's box is up.
    static inline int SignalWhileReporting = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        Log().push_back("close");
        TForm::closeEvent(event);
    }
};

// A dialog that neither Esc, its close box nor a reject closes.
class StubbornDialog : public QDialog {
public:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

enum class OpenDialog { None, Form, MessageBox, Stubborn };

struct SignalCase {
    const char* Name;
    int Signal;
    OpenDialog Dialog;
    std::vector<std::string> Expected;
};

class TerminationSignal : public ApplicationTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        ClosingForm::FailOnDestroy = false;
        ClosingForm::SignalWhileReporting = 0;
    }
    // Runs the application; once the main form shows, opens the case's dialog and raises the signal
    // in it. A watchdog ends the run should the signal be lost.
    void RunAndSignal(TApplication& app, int signal, OpenDialog open) {
        ClosingForm* mainForm = nullptr;
        app.CreateForm(mainForm);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            Log().push_back("watchdog");
            app.Terminate();
        });
        watchdog.start(10000);
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(20, [signal] { std::raise(signal); });
            if (open == OpenDialog::Form) {
                TForm dialog("Dialog");
                Log().push_back("dialog " + std::to_string(dialog.ShowModal()));
            } else if (open == OpenDialog::MessageBox) {
                const int answer =
                    MessageDlg("Delete Current Wine", "Confirm", mtConfirmation, mbYes | mbNo, mrYes, mrNo);
                Log().push_back("box " + std::to_string(answer));
            } else if (open == OpenDialog::Stubborn) {
                StubbornDialog dialog;
                dialog.exec();
                Log().push_back("stubborn dialog left");
            }
        });
        app.Run();
    }
};

// The signal closes the main form the way its close button does, after cancelling whatever dialog
// is open (a box answers with its cancel button), and the loop ends with everything torn down.
TEST_P(TerminationSignal, CancelsTheDialogAndClosesTheMainForm) {
    const SignalCase& c = GetParam();
    TApplication app(argc, argv);
    app.ListenForTerminationSignals();
    RunAndSignal(app, c.Signal, c.Dialog);
    EXPECT_EQ(Log(), c.Expected);
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(app.TerminationRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminationSignal,
    ::testing::Values(SignalCase{"TermWithNoDialog", SIGTERM, OpenDialog::None, {"show", "close", "destroy"}},
                      SignalCase{"IntInModalForm",
                                 SIGINT,
                                 OpenDialog::Form,
                                 {"show", "dialog " + std::to_string(mrCancel), "close", "destroy"}},
                      SignalCase{"HupInMessageBox",
                                 SIGHUP,
                                 OpenDialog::MessageBox,
                                 {"show", "box " + std::to_string(mrNo), "close", "destroy"}},
                      // Left behind once the grace time is over; the main form still closes first.
                      SignalCase{"TermInADialogThatWillNotClose",
                                 SIGTERM,
                                 OpenDialog::Stubborn,
                                 {"show", "close", "stubborn dialog left", "destroy"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Nobody may be there to answer a box once the session ends: a failure while closing after a signal
// goes to the program's log (its standard error) instead.
TEST_F(TerminationSignal, FailureWhileClosingAfterASignalGoesToTheLog) {
    TMessageBoxRecorder boxes;
    TApplication app(argc, argv);
    app.SetTitle("Korvanejournal");
    std::string written;
    app.OnLog = [&written](const std::string& line) { written += line + "\n"; };
    app.ListenForTerminationSignals();
    ClosingForm::FailOnDestroy = true;
    RunAndSignal(app, SIGTERM, OpenDialog::None);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(written.find("Korvanejournal: Unable to write to /nowhere/Test.INI"), std::string::npos)
        << written;
    const std::vector<std::string> expected = {"show", "close", "destroy"};
    EXPECT_EQ(Log(), expected);
}

// A box shown while the program tears itself down after an ordinary close (settings that cannot be
// written) holds the process no longer once a signal comes: it is cancelled and the tear-down ends;
// a box after the signal does not show at all.
TEST_F(TerminationSignal, EndsABoxShownWhileTearingDown) {
    TApplication app(argc, argv);
    app.ListenForTerminationSignals();
    ClosingForm* mainForm = nullptr;
    app.CreateForm(mainForm);
    ClosingForm::FailOnDestroy = true;
    ClosingForm::SignalWhileReporting = SIGTERM;
    // Should a box stay, this ends it, and the log shows it.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        Log().push_back("watchdog");
        if (QWidget* box = QApplication::activeModalWidget())
            box->hide();
    });
    watchdog.start(10000);
    QTimer::singleShot(0, [&] { mainForm->Close(); });
    app.Run();
    EXPECT_TRUE(app.TerminationRequested());
    const std::vector<std::string> expected = {"show", "close", "destroy"};
    EXPECT_EQ(Log(), expected);

    int answer = 0;
    QTimer::singleShot(0, &watchdog, [&] { answer = -1; });
    EXPECT_EQ(
        MessageDlg("Save changes?", "Confirm", mtConfirmation, mbYes | mbNo | mbCancel, mrYes, mrCancel),
        mrCancel);
    EXPECT_EQ(answer, 0) << "the box ran a loop";
}

struct TitleCase {
    const char* path;
    const char* title;
};

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, FirstLetterKeptRestLowerCase) {
    EXPECT_EQ(TApplication::TitleFromExeName(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    ExecutableNames, TitleRule,
    ::testing::Values(TitleCase{"/opt/kj/KorvaneJournal", "Korvanejournal"},
                      TitleCase{"C:\\Program Files\\KJ\\KorvaneJournal.exe", "Korvanejournal"},
                      TitleCase{"/usr/bin/kORVANE", "korvane"},
                      TitleCase{"/opt/my.tools/Wine.Journal.bin", "Wine.journal"}, TitleCase{"/x", "x"}));

TEST(FormNames, SecondFormOfADesignGetsTheFirstFreeNumber) {
    auto first = std::make_unique<TForm>("frmWine");
    auto second = std::make_unique<TForm>("frmWine");
    EXPECT_EQ(first->Name(), "frmWine");
    EXPECT_EQ(second->Name(), "frmWine_1");

    // Freed and made again: the number is free again.
    second.reset();
    second = std::make_unique<TForm>("frmWine");
    EXPECT_EQ(second->Name(), "frmWine_1");

    // Compared without regard to case.
    TForm third("FRMWINE");
    EXPECT_EQ(third.Name(), "FRMWINE_2");
    first.reset();
    TForm fourth("FrmWine");
    EXPECT_EQ(fourth.Name(), "FrmWine");
}

} // namespace
