// The data module on a shared journal: what a save writes to CHANGES, taking in what others
// changed, merging a save with another computer's change of the same wine, and a lost server.

#include "platform/core/SysUtils.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbEvents.h"
#include "platform/db/FbWatchdog.h"
#include "store/ColumnValues.h"
#include "store/WineDM.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace {
const char* const kStale = "The wine was changed on another computer.";
constexpr int kKeepChangesDays = 30;
constexpr int64_t kRecentChanges = 64;
// Now as a date-time value, for how long a number of CHANGES has been awaited.
TDateTime NowValue() {
    using namespace std::chrono;
    const double ms =
        static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    return 25569.0 + ms / 86400000.0; // 1 January 1970 is day 25569
}

// The server part of a server path: "host:path", "host/port:path", "inet://host:port/path".
std::string ServerOf(const std::string& path) {
    std::string rest = path;
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos) {
        rest = rest.substr(scheme + 3);
        std::string host = rest.substr(0, rest.find('/'));
        if (const size_t colon = host.rfind(':');
            colon != std::string::npos && host.find(']') == std::string::npos)
            host = host.substr(0, colon);
        return host;
    }
    std::string host = rest.substr(0, rest.find(':'));
    return host.substr(0, host.find('/'));
}

std::string Reason(const std::string& message) {
    std::string reason = Trim(message.substr(0, message.find('\n')));
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ';'))
        reason.pop_back();
    return reason.empty() ? "no answer" : reason;
}

} // namespace

TWineDataModule::TServerCall::TServerCall(TWineDataModule& dm) : m_dm(dm) {
    if (!dm.m_watchdog || !dm.WinesIBDatabase.Connected())
        return;
    m_counted = true;
    if (dm.m_serverCalls++ > 0)
        return;
    // A limit changed since Connect holds from the next call on.
    if (dm.m_watchdog->Limit() != dm.ServerTimeout)
        dm.m_watchdog = std::make_unique<FbWatchdog>(dm.ServerTimeout);
    dm.m_watchdog->Arm(dm.WinesIBDatabase.Attachment());
}

TWineDataModule::TServerCall::~TServerCall() {
    if (m_counted && --m_dm.m_serverCalls == 0 && m_dm.m_watchdog)
        m_dm.m_watchdog->Disarm();
}

TWineDataModule::TUserPause::TUserPause(TWineDataModule& dm) : m_dm(dm) {
    // A server already given up on stays so.
    if (!dm.m_watchdog || dm.m_serverCalls == 0 || dm.m_watchdog->Fired())
        return;
    dm.m_watchdog->Disarm();
    m_paused = true;
}

TWineDataModule::TUserPause::~TUserPause() {
    if (m_paused && m_dm.m_watchdog && m_dm.WinesIBDatabase.Connected())
        m_dm.m_watchdog->Arm(m_dm.WinesIBDatabase.Attachment());
}

bool TWineDataModule::Shared() const {
    return FbIsServerPath(WinesIBDatabase.DatabaseName);
}

void TWineDataModule::PrepareSharing(const std::string& path) {
    m_listener.reset();
    m_watchdog.reset();
    m_serverCalls = 0;
    m_serverLost = false;
    m_lostReason.clear();
    m_reflected.clear();
    m_waiting.clear();
    m_ownConnections.clear();
    m_tastingBase.clear();
    m_changeCursor.Reset(0);
    m_quietUpTo = 0;
    m_changes.Reset(nullptr);
    m_changesFailure.reset();
    m_journalUser.clear();
    WinesIBDatabase.Params = {"user_name=" + m_user, "password=" + m_password};
    WinesIBTransaction.Params.clear();
    if (!FbIsServerPath(path))
        return;
    const auto seconds = std::to_string(std::max<long long>(1, (ServerTimeout.count() + 999) / 1000));
    WinesIBDatabase.Params.push_back("connect_timeout=" + seconds);
    // Reads see what the others committed; a row another save holds is waited for, not forever,
    // and not as long as the watchdog waits, which would take a busy row for a silent server.
    const auto lockSeconds = std::to_string(std::max<long long>(1, ServerTimeout.count() / 2000));
    WinesIBTransaction.Params = {"read_committed", "rec_version", "wait", "lock_timeout=" + lockSeconds};
    m_watchdog = std::make_unique<FbWatchdog>(ServerTimeout);
}

void TWineDataModule::StartSharing() {
    FbAttachment& att = WinesIBDatabase.Attachment();
    m_changes.Reset(&att);
    m_changesFailure = [&]() -> std::optional<Exception> {
        try {
            AddChangesTable(att);
            return std::nullopt;
        } catch (const Exception& e) {
            return e;
        } catch (const std::exception& e) {
            return Exception(e.what());
        }
    }();
    FbTransaction tra(att);
    const auto [connection, user] = m_changes.Whoami(tra);
    m_journalUser = user;
    m_ownConnections = {connection};
    m_history.SetUser(m_journalUser);
    if (Shared() && !m_changesFailure) {
        try {
            m_changes.Prune(kKeepChangesDays);
        } catch (const std::exception&) {
            // A journal that may not be changed keeps its old rows.
        }
        // Read before the wines: whatever is numbered above it may not be in the cache, nor may the
        // last few below it (saves still running while the wines are read); those are taken in
        // once more at the first call, at the cost of reading a few wines again.
        m_quietUpTo = m_changes.Highest(tra);
        m_changeCursor.Reset(std::max<int64_t>(0, m_quietUpTo - kRecentChanges));
    }
    tra.Commit();
}

void TWineDataModule::StartListener() {
    m_listener.reset();
    if (!Shared() || m_changesFailure)
        return;
    // On the listener's thread, which must not meet an exception.
    auto tell = [this]() noexcept {
        try {
            if (OnJournalChanged)
                OnJournalChanged();
        } catch (...) {
        }
    };
    try {
        m_listener = std::make_unique<FbEventListener>(WinesIBDatabase.Client(), WinesIBDatabase.DatabaseName,
                                                       m_user, m_password, kJournalChangedEvent, tell, tell);
    } catch (const std::exception&) {
        // Without it others' changes show at Refresh.
    }
}

int64_t TWineDataModule::CheckAfter(const std::string& wineId) const {
    const auto it = m_reflected.find(Trim(wineId));
    return std::max(m_changeCursor.ReadAfter(), it == m_reflected.end() ? 0 : it->second);
}

void TWineDataModule::WriteChangeRows(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                                      FbTransaction& tra) {
    const unsigned history = m_history.TakeWritten();
    if (!m_changes.Ready() || m_changesFailure)
        return;
    bool wines = change.Kind != TUpdateKind::ukModify, cellar = false;
    std::string id;
    const std::vector<TColumnValue>& values =
        change.Kind == TUpdateKind::ukDelete ? change.OldValues : change.NewValues;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TWineField* field = FindWineField(fields[i].Column);
        if (!field)
            continue;
        if (field->Text == &TWineCls::ID)
            id = TextOf(values[i]);
        const bool differs = change.Kind == TUpdateKind::ukInsert
                                 ? !values[i].IsNull && !Trim(values[i].Text).empty()
                             : change.Kind == TUpdateKind::ukDelete
                                 ? !change.OldValues[i].IsNull && !Trim(change.OldValues[i].Text).empty()
                                 : change.OldValues[i].IsNull != change.NewValues[i].IsNull ||
                                       change.OldValues[i].Text != change.NewValues[i].Text ||
                                       change.OldValues[i].Days != change.NewValues[i].Days;
        if (!differs)
            continue;
        if (field->Table == TWineTable::twCellar)
            cellar = true;
        else
            wines = true;
    }
    std::vector<std::string> tables;
    if (wines)
        tables.emplace_back("WINES");
    if (cellar)
        tables.emplace_back(kCellarTable);
    if (history & 1)
        tables.emplace_back(OwnedTable(TWineTable::twTastings).Name);
    if (history & 2)
        tables.emplace_back(OwnedTable(TWineTable::twCellarLog).Name);
    if (tables.empty() || id.empty())
        return;
    const char* kind = change.Kind == TUpdateKind::ukInsert   ? kChangeAdded
                       : change.Kind == TUpdateKind::ukDelete ? kChangeDeleted
                                                              : kChangeChanged;
    // Checked after the change took its rows: a save of another computer committed before it is
    // seen here, and one still running waits for this one or fails on its rows.
    if (m_changes.Write(tra, id, kind, tables, change.Kind == TUpdateKind::ukInsert ? -1 : m_checkAfter) >
        0) {
        m_saveConflict = true;
        throw Exception(kStale);
    }
}

void TWineDataModule::WriteAloneChangeRows(const std::string& wineId) {
    const unsigned history = m_history.TakeWritten();
    if (!m_changes.Ready() || m_changesFailure)
        return;
    std::vector<std::string> tables;
    if (history & 1)
        tables.emplace_back(OwnedTable(TWineTable::twTastings).Name);
    if (history & 2)
        tables.emplace_back(OwnedTable(TWineTable::twCellarLog).Name);
    try {
        m_changes.Write(WinesIBTransaction.Handle(), wineId, kChangeChanged, tables, -1);
    } catch (const std::exception&) {
        // The history is written; the other computers see it at their next Refresh.
    }
}

void TWineDataModule::NoteApplyConflict() {
    if (WinesCDS.LastApplyConflict())
        m_saveConflict = true;
    for (const std::string& error : WinesCDS.ApplyErrors())
        if (error == kStale)
            m_saveConflict = true;
}

bool TWineDataModule::ConnectionLost(std::string& reason) {
    if (!Shared())
        return false;
    if (m_serverLost) {
        reason = m_lostReason;
        return true;
    }
    const std::string silent =
        "no answer within " + std::to_string((ServerTimeout.count() + 999) / 1000) + " seconds";
    if (m_watchdog && m_watchdog->Fired()) {
        reason = silent;
        return true;
    }
    if (!WinesIBDatabase.Connected()) {
        reason = "not connected";
        return true;
    }
    TServerCall call(*this);
    try {
        FbAttachment& att = WinesIBDatabase.Attachment();
        FbTransaction tra(att);
        FbStatement probe(att, tra, "SELECT 1 FROM RDB$DATABASE");
        probe.Open(tra)->Fetch();
        tra.Commit();
        return false;
    } catch (const std::exception& e) {
        if (m_watchdog && m_watchdog->Fired()) {
            reason = silent;
            return true;
        }
        if (IBConnectionLost(e)) {
            reason = Reason(e.what());
            return true;
        }
        return false;
    }
}

bool TWineDataModule::MarkIfLost() {
    std::string reason;
    if (!ConnectionLost(reason))
        return false;
    MarkLost(reason);
    return true;
}

void TWineDataModule::MarkLost(const std::string& reason) {
    m_serverLost = true;
    m_lostReason = reason;
    m_listener.reset();
    // What the lost server did not take must not stay posted in the cache: the window would try
    // to save it again by itself, and the list would show what the journal does not hold. The
    // editor keeps the user's values for the retry.
    if (WinesCDS.Active() && WinesCDS.ChangeCount() > 0)
        WinesCDS.CancelUpdates();
}

std::string TWineDataModule::LostText() const {
    return "The journal server '" + ServerOf(WinesIBDatabase.DatabaseName) +
           "' cannot be reached: " + m_lostReason + "; your change was not saved.";
}

TRemoteChanges TWineDataModule::TakeJournalChanges() {
    TRemoteChanges taken;
    if (!Shared() || !WinesCDS.Active() || m_serverLost || !m_changes.Ready() || m_changesFailure)
        return taken;
    TServerCall call(*this);
    try {
        WithStage("Changes", [&] {
            FbTransaction& tra = WinesIBTransaction.Handle();
            const TDateTime now = NowValue();
            std::map<std::string, TReadChange> wines = std::move(m_waiting);
            m_waiting.clear();
            for (TReadChange& c : m_changes.Read(tra, m_changeCursor.ReadAfter())) {
                // Another's save may have written its tastings.
                m_history.ForgetTastings(c.WineID);
                if (!m_changeCursor.Take(c.Seq, now))
                    continue;
                if (std::find(m_ownConnections.begin(), m_ownConnections.end(), c.Connection) !=
                    m_ownConnections.end())
                    continue;
                TReadChange& wine = wines[c.WineID];
                if (c.Seq > wine.Seq)
                    wine = std::move(c);
            }
            // A number not come after a minute (or three time-outs) belongs to a save that rolled back.
            const double patience =
                std::max(60.0, 3.0 * static_cast<double>(ServerTimeout.count()) / 1000.0) / 86400.0;
            m_changeCursor.Expire(now, patience);
            const TReadChange* newest = nullptr;
            for (auto& [id, change] : wines) {
                const TClientDataSet::TRefreshResult read = WinesCDS.RefreshKey("ID", id);
                if (read.Deferred) {
                    ++taken.Waiting;
                    m_waiting[id] = change;
                    continue;
                }
                m_reflected[id] = std::max(m_reflected[id], change.Seq);
                // Read again only in case: news only when the cache changed.
                if (change.Seq <= m_quietUpTo && read.Added + read.Changed + read.Removed == 0)
                    continue;
                if (read.Removed > 0 && read.Added == 0 && read.Changed == 0)
                    ++taken.Deleted;
                else if (read.Added > 0 && read.Removed == 0 && read.Changed == 0)
                    ++taken.Added;
                else
                    ++taken.Changed;
                if (!newest || change.Seq > newest->Seq)
                    newest = &change;
            }
            if (newest) {
                taken.LastWho = newest->Who;
                taken.LastWhen = newest->When;
                taken.LastWine = newest->WineName;
            }
            // What was read of the history or for the statistics may no longer hold.
            if (taken.Any())
                ++m_journalWrites;
        });
    } catch (const std::exception& e) {
        KeepServerFailure("Changes", e);
    }
    return taken;
}

void TWineDataModule::KeepServerFailure(const std::string& stage, const std::exception& e) {
    if (MarkIfLost()) {
        KeepFailure(stage, LostText());
    } else if (const auto* failure = dynamic_cast<const Exception*>(&e)) {
        m_lastFailure = *failure;
    } else {
        KeepFailure(stage, e.what());
    }
}

bool TWineDataModule::Refresh() {
    m_lastFailure.reset();
    if (!WinesCDS.Active()) {
        KeepFailure("Refresh", "No journal is open.");
        return false;
    }
    TServerCall call(*this);
    try {
        WithStage("Refresh", [&] {
            // Other programs write no CHANGES rows: what was read of the tastings may be old too.
            m_history.ForgetTastings();
            WinesCDS.RefreshAll("ID");
            ++m_journalWrites;
        });
        return true;
    } catch (const std::exception& e) {
        KeepServerFailure("Refresh", e);
        return false;
    }
}

bool TWineDataModule::Reconnect() {
    m_lastFailure.reset();
    if (!Shared()) {
        KeepFailure("Reconnect", "The journal is not on a server.");
        return false;
    }
    try {
        WithStage("Reconnect", [&] {
            m_listener.reset();
            WinesIBDatabase.DropLostConnection();
            WinesIBDatabase.SetConnected(true);
            TServerCall call(*this);
            FbAttachment& att = WinesIBDatabase.Attachment();
            WinesIBTransaction.StartTransaction();
            // Every statement kept was prepared on the lost attachment.
            m_winesWithId.reset();
            m_pictureStore.reset();
            m_cellarWriter.Reset(!m_cellarFailure ? &att : nullptr, true);
            m_history.Reset(!m_historyFailure ? &att : nullptr);
            m_changes.Reset(&att);
            {
                FbTransaction tra(att);
                m_ownConnections.push_back(m_changes.Whoami(tra).first);
                tra.Commit();
            }
            m_serverLost = false;
            m_lostReason.clear();
        });
    } catch (const std::exception& e) {
        if (const auto* failure = dynamic_cast<const Exception*>(&e))
            m_lastFailure = *failure;
        else
            KeepFailure("Reconnect", e.what());
        return false;
    }
    StartListener();
    TakeJournalChanges();
    return true;
}
