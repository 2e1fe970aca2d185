#include "bench/StartUpBench.h"

#include "bench/ChildProcess.h"
#include "bench/Floors.h"
#include "bench/PaintWatcher.h"
#include "bench/PairedTimes.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#ifdef KJ_BENCH_XDAMAGE
#include "bench/XFirstPaint.h"
#endif
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridModel.h"
#include "platform/forms/Edit.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/ini/IniFile.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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
/// Notes when any widget of the process first paints: the first thing a user sees of the window.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(const TStopwatch& clock) : m_clock(clock) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TFirstPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
    /// Seconds on the clock at the first paint; its current time when nothing painted yet.
    double Seconds() const { return m_painted ? m_seconds : m_clock.Seconds(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_painted = true;
            m_seconds = m_clock.Seconds();
        }
        return false;
    }

private:
    const TStopwatch& m_clock;
    bool m_painted = false;
    double m_seconds = 0;
};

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

TStartUpBench::TStart TStartUpBench::TimeStart(int wines) {
    // A message box would wait for a person; recorded, it ends the measure with its text instead.
    TMessageBoxRecorder boxes;
    TStopwatch clock;
    TFirstPaint firstPaint(clock);
    TStart start;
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
        start.RowsShown = clock.Seconds();
        start.WindowPainted = firstPaint.Seconds();
        if (!boxes.Boxes().empty())
            throw Exception("the main window said: " + boxes.Boxes().front().Text);
        if (!watcher.PaintedRows())
            throw Exception("the main window's grid was not painted with rows");
        const int rows = MainFrm->WinesDBGrid->Model()->rowCount();
        if (rows != wines)
            throw Exception("the grid shows " + std::to_string(rows) + " wines of " + std::to_string(wines));
        start.Resident = ResidentBytes();
        // The window readies the find box's texts while it waits for its user; a user who
        // reaches for the find box a moment later finds them ready.
        TStopwatch readyClock;
        while (!WineDataModule->FindReady() && readyClock.Seconds() < kGiveUpSeconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        start.FindReady = readyClock.Seconds();
        start.ResidentFindReady = ResidentBytes();
        // A keystroke in the find box, end to end: the text changes, the list narrows, the grid
        // paints. The middle wine's first letters, so that both keystrokes leave wines to show.
        const std::string name =
            MainFrm->WinesDBGrid->Model()->index(rows / 2, 0).data().toString().toStdString();
        for (int letters = 1; letters <= 2 && static_cast<int>(name.size()) >= letters; ++letters) {
            TPaintWatcher keyWatcher(MainFrm->WinesDBGrid);
            TStopwatch keyClock;
            MainFrm->FindEdit->setText(QString::fromStdString(name.substr(0, static_cast<size_t>(letters))));
            while (!keyWatcher.PaintedRows() && keyClock.Seconds() < kGiveUpSeconds)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            (letters == 1 ? start.FirstKeystroke : start.SecondKeystroke) = keyClock.Seconds();
        }
    } catch (...) {
        EndStart();
        throw;
    }
    EndStart();
    return start;
}

int TStartUpBench::StartChild(const std::string& databasePath, int wines, double secondsSinceAppStart) {
    (void)databasePath; // the settings file names it
    const TStart start = TimeStart(wines);
    std::cout << secondsSinceAppStart + start.RowsShown << ' ' << start.Resident << std::endl;
    return 0;
}

void TStartUpBench::Run() {
    std::cerr << "  " << m_wines << " wines: start to first paint, and to the rows shown" << std::endl;
    const std::string settingsFile = ChangeFileExt(ExecutablePath(), ".INI");
    SettingsFileKeeper keeper(settingsFile);
    TIniFile settings(settingsFile);
    settings.WriteString("DatabasePathEdit", "Text", m_path);
    // The wines page, where a user of a filled journal keeps it (a first start opens on Settings).
    settings.WriteInteger("MainPageControl", "ActivePageIndex", 0);

    const int runs = TRuns::For(m_wines).StartUp;
    TPairedTimes shown;
    std::vector<double> painted, firstKeys, secondKeys, ready, readyBytes;
    // Run 0 warms up: the first window of the process sets up fonts and styles once.
    for (int run = 0; run <= runs; ++run) {
        // Which goes first alternates, so that neither always follows the other's clean-up.
        double load = 0;
        TStart start;
        TFetchFloor floor;
        if (run % 2) {
            floor = FetchEveryRow(m_path);
            start = TimeStart(m_wines);
        } else {
            start = TimeStart(m_wines);
            floor = FetchEveryRow(m_path);
        }
        load = floor.Seconds;
        if (run > 0) {
            shown.Add(start.RowsShown, load);
            painted.push_back(start.WindowPainted);
            firstKeys.push_back(start.FirstKeystroke);
            secondKeys.push_back(start.SecondKeystroke);
            ready.push_back(start.FindReady);
            readyBytes.push_back(
                (static_cast<double>(start.ResidentFindReady) - static_cast<double>(start.Resident)) /
                m_wines);
        }
    }
    TResult window;
    window.Wines = m_wines;
    window.Measure = "Window painted after start (offscreen)";
    window.Measured = Median(painted);
    window.Target = 0.3;
    window.Runs = static_cast<int>(painted.size());
    window.Judge = TResult::TJudge::Limit;
    m_results.Add(window);
    for (const auto& [measure, times] :
         {std::pair<const char*, std::vector<double>*>{"Grid repainted after the find box's first letter",
                                                       &firstKeys},
          {"Grid repainted after the find box's second letter", &secondKeys}}) {
        TResult key;
        key.Wines = m_wines;
        key.Measure = measure;
        key.Measured = Median(*times);
        key.Target = 0.1;
        key.Runs = static_cast<int>(times->size());
        key.Judge = TResult::TJudge::Reported;
        m_results.Add(key);
    }
    m_results.Add({m_wines, "Find box ready after the rows show (idle steps)", Median(ready), 0, 0, 0,
                   TResult::TUnit::Seconds, static_cast<int>(ready.size()), TResult::TJudge::Reported, ""});
    m_results.Add({m_wines, "Resident memory the ready find box adds, per row", Median(readyBytes), 0, 0, 0,
                   TResult::TUnit::BytesPerRow, static_cast<int>(readyBytes.size()),
                   TResult::TJudge::Reported, ""});
    MeasureXPaint(runs);
    m_results.Add({m_wines, "Rows shown after start", shown.MeasuredMedian(), shown.FloorMedian(),
                   shown.RatioMedian(), 1.3, TResult::TUnit::Seconds, shown.Count(), TResult::TJudge::Ratio,
                   ""});
    ComparePeer();
}

void TStartUpBench::MeasureXPaint(int runs) {
#ifndef KJ_BENCH_XDAMAGE
    (void)runs;
    std::cerr << "  " << m_wines << " wines: no X row: kj_bench was built without XDamage (libxdamage-dev)"
              << std::endl;
#else
    const std::string program =
        (std::filesystem::path(ExecutablePath()).parent_path().parent_path() / "app" / "KorvaneJournal")
            .string();
    if (!std::filesystem::exists(program)) {
        std::cerr << "  " << m_wines << " wines: no X row: " << program << " was not built" << std::endl;
        return;
    }
    TPrivateXServer server;
    if (server.Display().empty()) {
        std::cerr << "  " << m_wines << " wines: no X row: Xvfb (package xvfb) did not start" << std::endl;
        return;
    }
    std::cerr << "  " << m_wines << " wines: the program on Xvfb " << server.Display()
              << ", from its start to the first drawing into its window" << std::endl;
    // The program keeps its settings beside itself, as a copy in the build folder does.
    const std::string settingsFile = ChangeFileExt(program, ".INI");
    SettingsFileKeeper keeper(settingsFile);
    {
        TIniFile settings(settingsFile);
        settings.WriteString("DatabasePathEdit", "Text", m_path);
        settings.WriteInteger("MainPageControl", "ActivePageIndex", 0);
    }
    std::vector<double> painted, mapped;
    for (int run = 0; run <= runs; ++run) {
        const std::string errorFile = m_path + ".xpaint-stderr";
        const std::optional<TXStart> start = TimeFirstXPaint({program}, server.Display(), 60, errorFile);
        if (!start) {
            std::ifstream said(errorFile);
            const std::string why((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
            throw Exception("the program's window was not drawn on " + server.Display() +
                            (why.empty() ? std::string() : "; it said: " + why));
        }
        // Run 0 warms the disk's caches up for the program's files.
        if (run > 0) {
            painted.push_back(start->Painted);
            mapped.push_back(start->Mapped);
        }
    }
    std::cerr << "  " << m_wines << " wines: window mapped after " << Median(mapped) << " s" << std::endl;
    TResult window;
    window.Wines = m_wines;
    window.Measure = "Window painted after start (Xvfb, first damage)";
    window.Measured = Median(painted);
    window.Target = 0.3;
    window.Runs = static_cast<int>(painted.size());
    window.Judge = TResult::TJudge::Limit;
    m_results.Add(window);
#endif
}

void TStartUpBench::ComparePeer() {
    const std::string peer =
        (std::filesystem::path(ExecutablePath()).parent_path() / "peer" / "kj_peer").string();
    if (!std::filesystem::exists(peer)) {
        std::cerr << "  " << m_wines << " wines: no peer row: " << peer
                  << " was not built (it needs Qt's Sql module, qt6-base-dev)" << std::endl;
        return;
    }
    std::cerr << "  " << m_wines
              << " wines: the same start in a process of its own, and kj_peer on the journal" << std::endl;
    // The peer keeps every row as Qt values, several times the journal's own bytes; it is stopped
    // before it can take the memory the other programs on the machine need.
    const size_t residentLimit = std::min<size_t>(AvailableBytes() / 2, size_t{8} << 30);
    const double secondsLimit = 600;
    const int runs = m_wines >= 100000 ? 1 : 3;
    TPairedTimes times, memory;
    bool stopped = false;
    for (int run = 0; run < runs; ++run) {
        const TChildRun ours = RunChild({ExecutablePath(), "--start-child", m_path, std::to_string(m_wines)},
                                        secondsLimit, static_cast<size_t>(-1));
        std::istringstream ourFigures(ours.Output);
        double ourSeconds = 0, ourResident = 0;
        if (!ours.Finished || !(ourFigures >> ourSeconds >> ourResident))
            throw Exception("the journal's start in a process of its own failed");

        const TChildRun theirs = RunChild({peer, m_path}, secondsLimit, residentLimit);
        std::istringstream peerFigures(theirs.Output);
        double peerSeconds = 0, peerResident = 0;
        int peerRows = 0;
        if (theirs.Stopped) {
            stopped = true;
            peerSeconds = theirs.Seconds;
            peerResident = static_cast<double>(theirs.PeakResident);
            std::cerr << "  " << m_wines << " wines: kj_peer stopped after " << static_cast<int>(peerSeconds)
                      << " s at " << static_cast<int>(peerResident / 1e6) << " MB" << std::endl;
        } else if (!theirs.Finished || !(peerFigures >> peerSeconds >> peerResident >> peerRows)) {
            std::cerr << "  " << m_wines << " wines: no peer row: kj_peer failed (is the QIBASE driver, "
                      << "libqt6sql6-ibase, installed?)" << std::endl;
            return;
        } else if (peerRows != m_wines) {
            throw Exception("kj_peer shows " + std::to_string(peerRows) + " wines of " +
                            std::to_string(m_wines));
        }
        times.Add(ourSeconds, peerSeconds);
        memory.Add(ourResident, peerResident);
    }
    auto add = [&](const char* measure, const TPairedTimes& t, TResult::TUnit unit) {
        TResult r{m_wines, measure, t.MeasuredMedian(), t.FloorMedian(),           t.RatioMedian(),
                  0,       unit,    t.Count(),          TResult::TJudge::Reported, stopped ? ">" : ""};
        m_results.Add(r);
    };
    add("Rows shown, own process (floor: kj_peer)", times, TResult::TUnit::Seconds);
    add("Resident memory, rows shown (floor: kj_peer)", memory, TResult::TUnit::Bytes);
}
