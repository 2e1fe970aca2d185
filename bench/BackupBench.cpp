#include "bench/BackupBench.h"

#include "bench/ChildProcess.h"
#include "bench/PairedTimes.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/core/BackupFolder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/BackupJob.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/ini/IniFile.h"
#include "store/WineDM.h"
#include "ui/AutoBackup.h"
#include "ui/MainUnit.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr double kGiveUpSeconds = 600;

void Check(bool ok, const std::string& failure) {
    if (!ok)
        throw Exception(failure);
}

// The bench's settings file as it was before the window wrote into it.
class TSettingsKeeper {
public:
    explicit TSettingsKeeper(std::string path) : m_path(std::move(path)) {
        std::ifstream in(m_path, std::ios::binary);
        m_existed = static_cast<bool>(in);
        std::ostringstream ss;
        ss << in.rdbuf();
        m_text = ss.str();
    }
    ~TSettingsKeeper() {
        std::error_code ec;
        if (m_existed)
            std::ofstream(m_path, std::ios::binary) << m_text;
        else
            fs::remove(m_path, ec);
    }
    TSettingsKeeper(const TSettingsKeeper&) = delete;
    TSettingsKeeper& operator=(const TSettingsKeeper&) = delete;

private:
    std::string m_path;
    std::string m_text;
    bool m_existed = false;
};

// The largest interval between two turns of the event loop while `busy` holds, in seconds.
template <class F> double WorstGap(F&& busy) {
    TStopwatch clock;
    double last = 0, worst = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const double now = clock.Seconds();
        worst = std::max(worst, now - last);
        last = now;
    });
    turn.start(0);
    while (busy() && clock.Seconds() < kGiveUpSeconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return worst;
}

} // namespace

TBackupBench::TBackupBench(const TJournals& journals, int wines, TResultTable& results)
    : m_journals(journals), m_wines(wines), m_results(results) {}

void TBackupBench::Run() {
    const int runs = std::max(3, TRuns::For(m_wines).Change / 4);
    MeasureBackup(runs);
    MeasureEventLoop(runs);
}

void TBackupBench::MeasureBackup(int runs) {
    const QString gbak = QStandardPaths::findExecutable("gbak");
    if (gbak.isEmpty()) {
        std::cerr << "  gbak is not installed (firebird3.0-utils): no backup row" << std::endl;
        return;
    }
    std::cerr << "  " << m_wines << " wines: Back Up Journal against gbak -b" << std::endl;
    const fs::path folder = fs::path(m_journals.Path).parent_path();
    const std::string ours = (folder / "ours.fbk").string(), theirs = (folder / "gbak.fbk").string();
    // The window's case: the journal open and loaded, its run's transaction going.
    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_journals.Path, m_wines);
    TPairedTimes times;
    for (int run = 0; run <= runs; ++run) {
        const auto backUp = [&] {
            TStopwatch clock;
            TBackupJob job(dm->WinesIBDatabase.Client(), fs::absolute(m_journals.Path).string(), ours, true);
            job.Wait();
            Check(job.Succeeded(), "the backup failed: " + job.Failure());
            return clock.Seconds();
        };
        // The stock tool on the floors' copy of the same journal: the engine lets one process have a file.
        const auto stock = [&] {
            const TChildRun child =
                RunChild({gbak.toStdString(), "-b", "-user", "SYSDBA", m_journals.IndexedCopy, theirs},
                         kGiveUpSeconds, 4ull << 30);
            Check(child.Finished, "gbak -b failed: " + child.Output);
            return child.Seconds;
        };
        double measured = 0, floor = 0;
        if (run % 2) {
            floor = stock();
            measured = backUp();
        } else {
            measured = backUp();
            floor = stock();
        }
        if (run > 0) // run 0 warms the caches
            times.Add(measured, floor);
    }
    m_results.AddTimes(m_wines, "Back Up Journal (open, verbose) vs gbak -b", times, 1.3);
    std::error_code ec;
    fs::remove(ours, ec);
    fs::remove(theirs, ec);
}

void TBackupBench::MeasureEventLoop(int runs) {
    std::cerr << "  " << m_wines << " wines: the window's event loop during an automatic backup" << std::endl;
    const std::string settingsFile = ChangeFileExt(ExecutablePath(), ".INI");
    TSettingsKeeper keeper(settingsFile);
    {
        TIniFile settings(settingsFile);
        settings.WriteString("DatabasePathEdit", "Text", m_journals.Path);
        settings.WriteInteger("MainPageControl", "ActivePageIndex", 0);
        settings.WriteInteger("AutoBackupCheckBox", "Checked", 1);
    }
    TMessageBoxRecorder boxes;
    std::vector<double> during, idle;
    try {
        Application->CreateForm(MainFrm);
        Application->CreateForm(WineDataModule);
        MainFrm->Show();
        TStopwatch clock;
        while ((!WineDataModule->WinesCDS.Active() || MainFrm->Loading()) && boxes.Boxes().empty() &&
               clock.Seconds() < kGiveUpSeconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        Check(boxes.Boxes().empty() && WineDataModule->WinesCDS.Active(),
              "the main window did not load the journal");
        // The find box's texts are readied while the window idles: not the backup's doing.
        while (!WineDataModule->FindReady() && clock.Seconds() < kGiveUpSeconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        for (int run = 0; run <= runs; ++run) {
            Check(MainFrm->AutoBackup->BackUpNow(), "no automatic backup started");
            TStopwatch backup;
            const double gap = WorstGap([] { return MainFrm->AutoBackup->Running(); });
            const double seconds = backup.Seconds();
            // The same time without a backup: what the event loop's turns cost by themselves.
            TStopwatch quiet;
            const double floor = WorstGap([&] { return quiet.Seconds() < seconds; });
            if (run > 0) {
                during.push_back(gap);
                idle.push_back(floor);
            }
        }
        const std::string folder = MainFrm->AutoBackup->Folder();
        Application->DestroyComponents();
        MainFrm = nullptr;
        WineDataModule = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        std::error_code ec;
        fs::remove_all(folder, ec);
    } catch (...) {
        Application->DestroyComponents();
        MainFrm = nullptr;
        WineDataModule = nullptr;
        throw;
    }
    TResult row;
    row.Wines = m_wines;
    row.Measure = "Worst event-loop gap during an automatic backup (idle: " +
                  std::to_string(static_cast<int>(Median(idle) * 1e6)) + " us)";
    row.Measured = *std::max_element(during.begin(), during.end());
    row.Target = 0.016;
    row.Runs = static_cast<int>(during.size());
    row.Judge = TResult::TJudge::Limit;
    m_results.Add(row);
}
