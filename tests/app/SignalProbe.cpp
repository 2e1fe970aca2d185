// A program built on the platform layer the way the journal is, for the test that ends it with a
// signal while a box is open:
//   signal_probe <case> <log file>
// cases: box (a box over the main window), editor (a box over a modal form), stubborn (a dialog
// that will not close), exit-box (the main window closed, and a failure's box while tearing down).
// It prints "open" once the case's box is up, and logs "destroyed" when its main form is torn
// down and "ended" when the run is over.

#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"

#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
std::string Case;
std::string LogFile;

void Log(const std::string& line) {
    std::ofstream(LogFile, std::ios::app) << line << "\n";
}

// Says "open" from inside the loop of the box about to be shown.
void AnnounceOpen() {
    QTimer::singleShot(50, [] {
        std::puts("open");
        std::fflush(stdout);
    });
}

class StubbornDialog : public QDialog {
public:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class Editor : public TForm {
public:
    Editor() : TForm("Editor") { DoCreate(); }
    ~Editor() override { DoDestroy(); }
    void FormShow(TObject*) override {
        QTimer::singleShot(0, this, [] {
            AnnounceOpen();
            MessageDlg("Save changes?", "Confirm", mtConfirmation, mbYes | mbNo | mbCancel, mrYes, mrCancel);
        });
    }
};

class ProbeForm : public TForm {
public:
    ProbeForm() : TForm("ProbeForm") { DoCreate(); }
    ~ProbeForm() override { DoDestroy(); }
    void FormShow(TObject*) override {
        QTimer::singleShot(0, this, [this] {
            if (Case == "box") {
                AnnounceOpen();
                ShowMessage("A box");
            } else if (Case == "editor") {
                Editor editor;
                editor.ShowModal();
            } else if (Case == "stubborn") {
                AnnounceOpen();
                StubbornDialog dialog;
                dialog.exec();
            } else if (Case == "exit-box") {
                Close();
            }
        });
    }
    void FormDestroy(TObject*) override {
        Log("destroyed");
        if (Case == "exit-box") {
            AnnounceOpen();
            throw Exception("Unable to write to /nowhere/Probe.INI");
        }
    }
};

ProbeForm* MainForm = nullptr;
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: signal_probe box|editor|stubborn|exit-box <log file>\n", stderr);
        return 2;
    }
    Case = argv[1];
    LogFile = argv[2];
    int code = 1;
    {
        TApplication app(argc, argv);
        code = app.RunGuarded([] {
            Application->Initialize();
            Application->CreateForm(MainForm);
            Application->Run();
        });
    }
    Log("ended");
    return code;
}
