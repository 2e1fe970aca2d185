#include "bench/ShareBench.h"

#include "bench/ChildProcess.h"
#include "bench/Floors.h"
#include "bench/Measure.h"
#include "bench/PairedTimes.h"
#include "bench/PlainFirebird.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "bench/WriteFloor.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbStatement.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WineSharing.h"
#include "store/WinesSchema.h"
#include "tools/WineGenerator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr const char* kUser = "SYSDBA";
// A change that has not reached the other side after this long is a failure, not a figure.
constexpr double kShowLimit = 10;
constexpr int kShownSaves = 100;
constexpr int kTakeRuns = 21;
constexpr int kSaveRuns = 31;

// What a save adds on a shared journal after its UPDATE, as the data module sends it: one block that
// looks for others' changes of the wine above the number the cache has taken in (AFTER_SEQ; none:
// no look) and, finding none, writes the row of CHANGES and posts the event, in one round trip.
std::string ChangesBlockSql() {
    const auto q = [](std::string_view name) { return QuoteIdentifier(name); };
    const std::string changes = q(kChangesTable);
    return "EXECUTE BLOCK (AFTER_SEQ VARCHAR(20) = ?, W CHAR(38) = ?, K VARCHAR(10) = ?, T1 VARCHAR(31) = ?) "
           "RETURNS (STALE VARCHAR(20)) AS BEGIN STALE = NULL; IF (AFTER_SEQ IS NOT NULL) THEN SELECT "
           "CAST(MAX(" +
           q("SEQ") + ") AS VARCHAR(20)) FROM " + changes + " WHERE " + q("WINE_ID") + " = :W AND " +
           q("SEQ") + " > CAST(:AFTER_SEQ AS BIGINT) AND " + q("CONNECTION_ID") +
           " <> CURRENT_CONNECTION INTO :STALE; IF (STALE IS NULL) THEN BEGIN INSERT INTO " + changes + " (" +
           q("SEQ") + ", " + q("WINE_ID") + ", " + q("KIND") + ", " + q("TABLE_NAME") + ", " + q("WHO") +
           ", " + q("CHANGED_AT") + ", " + q("CONNECTION_ID") + ") VALUES (NEXT VALUE FOR " +
           q(ChangesTable().Sequence) +
           ", :W, :K, :T1, CURRENT_USER, CURRENT_TIMESTAMP, CURRENT_CONNECTION); POST_EVENT '" +
           kJournalChangedEvent + "'; END SUSPEND; END";
}

void Progress(int wines, const std::string& what) {
    std::cerr << "  " << wines << " wines: " << what << std::endl;
}

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

plain::TParam Text(const std::string& text) {
    plain::TParam p;
    p.IsNull = false;
    p.Text = text;
    return p;
}

plain::TParam Null() {
    return plain::TParam{};
}

std::string FailureOf(const TWineDataModule& dm) {
    return dm.LastFailure() ? dm.LastFailure()->Message() : "no reason given";
}

std::string CurrentId(const TWineDataModule& dm) {
    return Trim(dm.WinesCDSID->AsString());
}

/// The journal's events as a data module's listener tells them, for a thread that waits for the
/// next one.
class TEventCount {
public:
    void Notify() {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    uint64_t Count() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    /// Waits until the count passes `seen`; false when `seconds` passed first.
    bool WaitPast(uint64_t seen, double seconds) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return m_count > seen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_count = 0;
};

/// A child process talked to while it runs: its output read line by line; closing its input tells
/// it to end.
class TLiveChild {
public:
    explicit TLiveChild(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw Exception(std::string("pipe: ") + std::strerror(errno));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        m_pid = fork();
        if (m_pid < 0)
            throw Exception(std::string("fork: ") + std::strerror(errno));
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = out[0];
    }
    ~TLiveChild() {
        close(m_input);
        int status = 0;
        TStopwatch clock;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (clock.Seconds() > kShowLimit) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(10000);
        }
        close(m_output);
    }
    TLiveChild(const TLiveChild&) = delete;
    TLiveChild& operator=(const TLiveChild&) = delete;

    /// The next line of its output, without its end; none when it ended or `seconds` passed.
    std::optional<std::string> ReadLine(double seconds) {
        TStopwatch clock;
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            const double left = seconds - clock.Seconds();
            if (left <= 0)
                return std::nullopt;
            pollfd p{m_output, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            m_pending.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

TResult Limit(int wines, const std::string& measure, double seconds, double limit, int runs) {
    TResult r;
    r.Wines = wines;
    r.Measure = measure;
    r.Measured = seconds;
    r.Target = limit;
    r.Runs = runs;
    r.Judge = TResult::TJudge::Limit;
    return r;
}

/// Saves in `dm` one after the other, each a new supplier of the wine current in `other` (a second
/// client in a process of its own), and times each until that client, told by the journal's event,
/// shows the new value.
void MeasureShown(TWineDataModule& dm, TLiveChild& other, const std::string& otherId, int wines,
                  TResultTable& results) {
    Progress(wines, std::to_string(kShownSaves) + " saves shown in the second client");
    const std::string ownId = CurrentId(dm);
    Check(dm.WinesCDS.Locate("ID", otherId, 0), "the first client has no wine " + otherId);
    std::vector<double> delays;
    for (int save = 0; save <= kShownSaves; ++save) {
        TWineCls wine;
        dm.LoadWine(wine);
        wine.Supplier = "Shared bench " + std::to_string(save);
        dm.UpdateWine(wine);
        const int64_t saved = SteadyNanoseconds();
        Check(dm.LastError.empty(), "a save in the first client failed: " + dm.LastError);
        TStopwatch waited;
        for (;;) {
            const std::optional<std::string> line = other.ReadLine(kShowLimit - waited.Seconds());
            Check(line.has_value(), "the second client did not show save " + std::to_string(save) +
                                        " within " + std::to_string(static_cast<int>(kShowLimit)) + " s");
            const std::vector<std::string> parts = Split(*line, '\t');
            Check(parts[0] == "seen" && parts.size() == 3, "the second client: " + *line);
            if (parts[1] != wine.Supplier)
                continue;
            // The other side may take the change in before this side's save has returned.
            const double delay = std::max<double>(0, static_cast<double>(std::stoll(parts[2]) - saved) / 1e9);
            if (save > 0) // the first prepares both sides' statements
                delays.push_back(delay);
            break;
        }
    }
    Check(dm.WinesCDS.Locate("ID", ownId, 0), "the first client lost its wine " + ownId);
    const int runs = static_cast<int>(delays.size());
    results.Add(
        Limit(wines, "A change saved in one client shows in another (median)", Median(delays), 1, runs));
    results.Add(Limit(wines, "A change saved in one client shows in another (maximum)",
                      *std::max_element(delays.begin(), delays.end()), 1, runs));
}

/// Another client changes one wine (not the current one) as the program does, CHANGES row and
/// event included; once `dm` has heard of it, TakeJournalChanges is timed.
void MeasureTakeOne(TWineDataModule& dm, TEventCount& events, const std::string& path,
                    const TPrivateServer& server, int wines, TResultTable& results) {
    Progress(wines, "one wine changed by another client, taken in");
    const std::string currentId = CurrentId(dm);
    dm.WinesCDS.SetRecNo(std::max(1, dm.WinesCDS.RecordCount() / 2));
    const std::string changedId = CurrentId(dm);
    Check(changedId != currentId && dm.WinesCDS.Locate("ID", currentId, 0), "the journal has too few wines");
    // What the first client's own saves left is taken first.
    dm.TakeJournalChanges();

    plain::TAttachment client(path, kUser, server.Password());
    plain::TTransaction tra(client, plain::TIsolation::ReadCommitted);
    plain::TCommand update(client, tra, "UPDATE WINES SET SUPPLIER = ? WHERE ID = ?");
    plain::TQuery record(client, tra, ChangesBlockSql());
    const std::string kind = kChangeChanged, table = "WINES";
    std::vector<double> times;
    for (int run = 0; run <= kTakeRuns; ++run) {
        const std::string supplier = "Changed elsewhere " + std::to_string(run);
        const uint64_t heard = events.Count();
        Check(update.Run(tra, {Text(supplier), Text(changedId)}) == 1,
              "the other client's update touched no row");
        record.Select(tra, {Null(), Text(changedId), Text(kind), Text(table)}, [](const auto&) {});
        tra.CommitRetaining();
        Check(events.WaitPast(heard, kShowLimit), "the data module heard of no change within 10 s");
        TRemoteChanges changes;
        const double seconds = Timed([&] { changes = dm.TakeJournalChanges(); });
        Check(!dm.LastFailure(), "taking in a change failed: " + FailureOf(dm));
        Check(changes.Changed == 1, "taking in one wine changed elsewhere took in " +
                                        std::to_string(changes.Changed) + " changed wines");
        Check(CurrentId(dm) == currentId, "the current wine did not stay current");
        Check(dm.WinesCDS.Locate("ID", changedId, 0) && Trim(dm.WinesCDSSUPPLIER->AsString()) == supplier,
              "the wine changed elsewhere does not show its new supplier");
        Check(dm.WinesCDS.Locate("ID", currentId, 0), "the current wine is gone");
        if (run > 0)
            times.push_back(seconds);
    }
    results.Add(Limit(wines, "Re-reading one changed wine (TakeJournalChanges)", Median(times), 0.010,
                      static_cast<int>(times.size())));
}

/// UpdateWine of a wine of `dm` against the same statements through a plain attachment on the
/// same server and journal: the UPDATE the provider writes, the block that looks into CHANGES and
/// writes its row and the event, and the commit retaining, in a read-committed transaction as the
/// module's.
void MeasureServerSave(TWineDataModule& dm, const std::string& path, const TPrivateServer& server, int wines,
                       TResultTable& results) {
    Progress(wines, "saves in server mode");
    TWineGenerator generator(20240601);
    const TWineCls mine = BenchWine(generator);
    const TWineCls mineEdited = Edited(mine);
    dm.AddWine(mine);
    Check(dm.LastError.empty(), "adding a wine failed: " + dm.LastError);
    Check(CurrentId(dm) == mine.ID, "the added wine is not the current one");

    plain::TAttachment client(path, kUser, server.Password());
    TWriteFloor floor(client, plain::TIsolation::ReadCommitted);
    const TWineCls theirs = BenchWine(generator);
    const TWineCls theirsEdited = Edited(theirs);
    floor.PrepareInsert(theirs);
    Check(floor.Run() == 1, "the plain insert touched no row");
    // The module looks above the number its cache has taken in; the floor above the highest now.
    int64_t lastSeq = 0;
    client.Select(floor.Transaction(), "SELECT COALESCE(MAX(SEQ), 0) FROM " + QuoteIdentifier(kChangesTable),
                  {}, [&](const std::vector<plain::TValue>& row) { lastSeq = row[0].Int; });
    const std::string after = std::to_string(lastSeq);
    const std::string theirsId = Trim(theirs.ID), kind = kChangeChanged, table = "WINES";

    TPairedTimes times;
    for (int run = 0; run <= kSaveRuns; ++run) {
        const bool back = run % 2;
        floor.PrepareUpdate(back ? theirsEdited : theirs, back ? theirs : theirsEdited);
        uint64_t touched = 0, stale = 0;
        floor.PrepareQuery(ChangesBlockSql(), {Text(after), Text(theirsId), Text(kind), Text(table)},
                           [&](const std::vector<plain::TValue>& row) { stale += !row[0].IsNull; });
        double ours = 0, plainSave = 0;
        TimePair(
            run, [&] { dm.UpdateWine(back ? mine : mineEdited); }, [&] { touched = floor.Run(); }, ours,
            plainSave);
        Check(dm.LastError.empty(), "a save in server mode failed: " + dm.LastError);
        Check(touched == 1 && stale == 0, "the plain save touched " + std::to_string(touched) + " rows");
        if (run > 0) // the first prepares both sides' statements
            times.Add(ours, plainSave);
    }
    results.AddTimes(wines, "A save in server mode (UpdateWine; floor: its statements plainly)", times, 1.3);
}
} // namespace

TPrivateServer::TPrivateServer(const std::string& dir) : m_dir(dir) {
    const TChildRun run =
        RunChild({"/bin/bash", KJ_SERVER_SCRIPT, "start", dir}, 120, std::numeric_limits<size_t>::max());
    if (!run.Finished) {
        RunChild({"/bin/bash", KJ_SERVER_SCRIPT, "stop", dir}, 30, std::numeric_limits<size_t>::max());
        // The script said why on standard error.
        throw EServerUnavailable(std::string("the private Firebird server did not start (") +
                                 KJ_SERVER_SCRIPT + " start " + dir + ")");
    }
    m_port = FirstLine(dir + "/port");
    m_password = FirstLine(dir + "/password");
}

TPrivateServer::~TPrivateServer() {
    try {
        RunChild({"/bin/bash", KJ_SERVER_SCRIPT, "stop", m_dir}, 30, std::numeric_limits<size_t>::max());
    } catch (const std::exception& e) {
        std::cerr << "kj_bench: the private Firebird server in " << m_dir << " may still run: " << e.what()
                  << '\n';
    }
}

std::string TPrivateServer::PathOf(const std::string& file) const {
    return "localhost/" + m_port + ":" + file;
}

TShareBench::TShareBench(const std::string& folder, const std::string& journal, int wines,
                         TResultTable& results)
    : m_folder(folder), m_journal(journal), m_wines(wines), m_results(results) {}

void TShareBench::Run() {
    Progress(m_wines, "the journal opened once as the program opens it (its own tables made)");
    // The clients then have none of a first opening's changes to make.
    TWineBench::Load(m_journal, m_wines).reset();
    Progress(m_wines,
             "a private Firebird server on loopback serving the journal; a plain fetch, then a load");
    TPrivateServer server(m_folder + "/server");
    const std::string path = server.PathOf(m_journal);
    TStopwatch fetching;
    TFetchFloor fetch;
    {
        plain::TAttachment att(path, kUser, server.Password());
        fetch = FetchEveryRow(att, "SELECT * FROM WINES");
    }
    const double fetchSeconds = fetching.Seconds();
    Check(fetch.Rows == m_wines, "the plain fetch read " + std::to_string(fetch.Rows) + " wines");
    // Outlives the data module, whose listener tells it.
    TEventCount events;
    auto dm = std::make_unique<TWineDataModule>();
    dm->SetLogin(kUser, server.Password());
    dm->OnJournalChanged = [&events] { events.Notify(); };
    TStopwatch loading;
    Check(dm->Connect(path), "the data module cannot load " + path + ": " + FailureOf(*dm));
    TResult load;
    load.Wines = m_wines;
    load.Measure = "Load (Connect) of the served journal (floor: a plain fetch through the server)";
    load.Measured = loading.Seconds();
    load.Floor = fetchSeconds;
    load.Ratio = load.Measured / load.Floor;
    load.Runs = 1;
    load.Judge = TResult::TJudge::Reported;
    m_results.Add(load);
    Check(dm->Shared(), "the data module does not take " + path + " for a shared journal");
    Check(dm->WinesCDS.RecordCount() == m_wines, "the data module loaded " +
                                                     std::to_string(dm->WinesCDS.RecordCount()) +
                                                     " wines of " + std::to_string(m_wines));
    Progress(m_wines, "a second client in a process of its own, loading the served journal");
    auto other = std::make_unique<TLiveChild>(
        std::vector<std::string>{ExecutablePath(), "--share-child", path, server.Dir()});
    const std::optional<std::string> ready = other->ReadLine(3600);
    const std::vector<std::string> parts = Split(ready.value_or("it ended"), '\t');
    Check(parts.size() == 2 && parts[0] == "ready",
          "the second client did not start: " + ready.value_or("it ended"));
    MeasureShown(*dm, *other, parts[1], m_wines, m_results);
    // Its own taking in would only add to the server's work from here on.
    other.reset();
    MeasureTakeOne(*dm, events, path, server, m_wines, m_results);
    MeasureServerSave(*dm, path, server, m_wines, m_results);
}

int TShareBench::Child(const std::string& path, const std::string& serverDir) {
    TEventCount events;
    TWineDataModule dm;
    dm.SetLogin(kUser, FirstLine(serverDir + "/password"));
    dm.OnJournalChanged = [&events] { events.Notify(); };
    if (!dm.Connect(path)) {
        std::cout << "failed\t" << FailureOf(dm) << std::endl;
        return 2;
    }
    const std::string id = CurrentId(dm);
    auto onWine = [&] { return CurrentId(dm) == id || dm.WinesCDS.Locate("ID", id, 0); };
    std::string shown = Trim(dm.WinesCDSSUPPLIER->AsString());
    std::cout << "ready\t" << id << std::endl;
    uint64_t heard = 0;
    for (;;) {
        if (events.WaitPast(heard, 0.05)) {
            heard = events.Count();
            dm.TakeJournalChanges();
            if (dm.LastFailure() || !onWine()) {
                std::cout << "failed\t" << (dm.LastFailure() ? FailureOf(dm) : "the wine is gone")
                          << std::endl;
                return 2;
            }
            std::string supplier = Trim(dm.WinesCDSSUPPLIER->AsString());
            const int64_t at = SteadyNanoseconds();
            if (supplier != shown) {
                shown = std::move(supplier);
                std::cout << "seen\t" << shown << '\t' << at << std::endl;
            }
        }
        // The parent closes this side's input when it is done.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        char c;
        if (poll(&p, 1, 0) > 0 && read(STDIN_FILENO, &c, 1) <= 0)
            return 0;
    }
}
