#include "bench/StartUpBench.h"

#include "bench/PaintWatcher.h"
#include "bench/PairedTimes.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridModel.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/ini/IniFile.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace {
// A start that has not painted by then is stuck, not slow.
constexpr double kGiveUpSeconds = 300;

/// Puts the bench's settings file back as it was (or removes it) when the measure ends.
class SettingsFileKeeper {
public:
    explicit SettingsFileKeeper(std::string path) : m_path(std::move(path)) {
        std::ifstream in(m_path, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            m_saved = text.str();
        }
    }
    ~SettingsFileKeeper() {
        if (m_saved) {
            std::ofstream(m_path, std::ios::binary | std::ios::trunc) << *m_saved;
        } else {
            std::remove(m_path.c_str());
        }
    }
    SettingsFileKeeper(const SettingsFileKeeper&) = delete;
    SettingsFileKeeper& operator=(const SettingsFileKeeper&) = delete;

private:
    std::string m_path;
    std::optional<std::string> m_saved;
};
} // namespace

TStartUpBench::TStartUpBench(const std::string& databasePath, int wines, TResultTable& results)
    : m_path(databasePath), m_wines(wines), m_results(results) {}

namespace {
// Ends the start's objects (the main window saves its settings as it goes) while the bench's own
// settings file is still looked after, also when the measure fails.
void EndStart() {
    Application->DestroyComponents();
    // The objects are gone; the next start must not find them.
    MainFrm = nullptr;
    WineDataModule = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

double TStartUpBench::TimeStart() {
    // A message box would wait for a person; recorded, it ends the measure with its text instead.
    TMessageBoxRecorder boxes;
    TStopwatch clock;
    double seconds = 0;
    try {
        Application->CreateForm(MainFrm);
        TPaintWatcher watcher(MainFrm->WinesDBGrid);
        Application->CreateForm(WineDataModule);
        MainFrm->Show();
        // Wakes the wait now and then to check the limit.
        QTimer ticker;
        ticker.start(100);
        while (!watcher.PaintedRows() && boxes.Boxes().empty() && clock.Seconds() < kGiveUpSeconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        seconds = clock.Seconds();
        if (!boxes.Boxes().empty())
            throw Exception("the main window said: " + boxes.Boxes().front().Text);
        if (!watcher.PaintedRows())
            throw Exception("the main window's grid was not painted with rows");
        const int rows = MainFrm->WinesDBGrid->Model()->rowCount();
        if (rows != m_wines)
            throw Exception("the grid shows " + std::to_string(rows) + " wines of " +
                            std::to_string(m_wines));
    } catch (...) {
        EndStart();
        throw;
    }
    EndStart();
    return seconds;
}

void TStartUpBench::Run() {
    std::cerr << "  " << m_wines << " wines: start to first paint" << std::endl;
    const std::string settingsFile = ChangeFileExt(ExecutablePath(), ".INI");
    SettingsFileKeeper keeper(settingsFile);
    TIniFile settings(settingsFile);
    settings.WriteString("DatabasePathEdit", "Text", m_path);
    // The wines page, where a user of a filled journal keeps it (a first start opens on Settings).
    settings.WriteInteger("MainPageControl", "ActivePageIndex", 0);

    const int runs = TRuns::For(m_wines).StartUp;
    TPairedTimes times;
    // Run 0 warms up: the first window of the process sets up fonts and styles once.
    for (int run = 0; run <= runs; ++run) {
        // Which goes first alternates, so that neither always follows the other's clean-up.
        double load = 0, start = 0;
        if (run % 2) {
            load = TWineBench::TimeConnect(m_path, m_wines);
            start = TimeStart();
        } else {
            start = TimeStart();
            load = TWineBench::TimeConnect(m_path, m_wines);
        }
        if (run > 0)
            times.Add(start, load);
    }
    m_results.Add({m_wines, "Start to first paint", times.MeasuredMedian(), times.FloorMedian(),
                   times.RatioMedian(), 1.5, TResult::TUnit::Seconds, times.Count()});
}
