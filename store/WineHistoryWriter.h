#pragma once

// The statements on TASTINGS and CELLAR_LOG, each prepared once per attachment, and the history
// work that belongs with the next change of a wine's row (run inside that change's savepoint).

#include "platform/db/Packet.h"
#include "store/WineHistory.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FbAttachment;
class FbStatement;
class FbTransaction;

class TWineHistoryWriter {
public:
    /// Statements are made afresh for each attachment; nullptr: no history (every call raises).
    void Reset(FbAttachment* att);
    bool Ready() const { return m_att != nullptr; }
    /// The journal's user the inserts name as ENTERED_BY when a row names none.
    void SetUser(std::string user) { m_user = std::move(user); }
    /// Which tables the writes since the last call changed: 1 TASTINGS, 2 CELLAR_LOG.
    unsigned TakeWritten() { return std::exchange(m_written, 0u); }
    unsigned Written() const { return m_written; }

    TWineHistory Read(FbTransaction& tra, const std::string& wineId);
    TBottleState State(FbTransaction& tra, const std::string& wineId);
    /// Whether the wine `wineId` has any tasting: one indexed look, for an edit of the sheet, unless
    /// this writer read the answer since anything could have changed it.
    bool HasTastings(FbTransaction& tra, const std::string& wineId);
    /// Forgets what was read of the wine's tastings, as another's change of them or a write that
    /// does not go through this writer may make it wrong; all wines' with no ID.
    void ForgetTastings(const std::string& wineId = std::string());
    /// The latest "Bought" movement's date of `wineId`; 0 when it has none.
    TDateTime LatestBought(FbTransaction& tra, const std::string& wineId);

    /// Writes a new row; gives `tasting` its Key and Entered when it has none. Raises on a date
    /// out of range, as the database does on a refusal.
    void InsertTasting(FbTransaction& tra, TTasting& tasting);
    /// Writes every column of the tasting of that Key (its Entered kept).
    void UpdateTasting(FbTransaction& tra, const TTasting& tasting);
    void DeleteTasting(FbTransaction& tra, const std::string& key);
    void InsertMovement(FbTransaction& tra, TMovement& movement);
    /// Deletes the movement `key` of `wineId`; the tastings that came from it keep no link to it.
    void DeleteMovement(FbTransaction& tra, const std::string& wineId, const std::string& key);
    /// Deletes every tasting and movement of `wineId` unless a row of WINES still has that ID.
    void DeleteUnshared(FbTransaction& tra, const std::string& wineId);

    /// Makes ready what a drink or a purchase runs (the state, the inserts), so that the first save
    /// after a load does not wait on it; nothing when the journal keeps no history.
    void PrepareSaves(FbTransaction& tra);

    /// One piece of history work, run in the transaction of the change it belongs with.
    using TStep = std::function<void(TWineHistoryWriter& writer, FbTransaction& tra)>;
    /// Keeps `steps` for the next change of the wine `wineId` that the data module applies.
    void Queue(const std::string& wineId, std::vector<TStep> steps);
    /// Steps queued that no change has run yet.
    bool Pending() const { return !m_steps.empty(); }
    void Drop() { m_steps.clear(); }
    /// Runs the queued steps (and forgets them) when `change` is one of the wine they were queued
    /// for (TDataSetProvider::AfterChange); raises what a step raises, refusing the change.
    void Write(const std::vector<TDeltaField>& fields, const TDeltaRecord& change, FbTransaction& tra);
    /// Runs the queued steps by themselves, then `after`, in `tra` under a savepoint: all or none.
    void RunAlone(FbTransaction& tra, const std::function<void(FbTransaction&)>& after = nullptr);

private:
    /// The statement, made from `sql()` the first time: a save spends nothing on its text.
    FbStatement& Statement(std::unique_ptr<FbStatement>& statement, FbTransaction& tra, std::string (*sql)());
    /// Binds the record's fields in table order from the parameter `first` on.
    void BindTasting(FbStatement& statement, FbTransaction& tra, const TTasting& tasting, int first);
    void BindMovement(FbStatement& statement, const TMovement& movement, int first);

    FbAttachment* m_att = nullptr;
    std::unique_ptr<FbStatement> m_readTastings, m_readMovements, m_state, m_latestBought, m_hasTastings;
    std::unique_ptr<FbStatement> m_insertTasting, m_updateTasting, m_deleteTasting;
    std::unique_ptr<FbStatement> m_insertMovement, m_deleteMovement, m_unlinkMovement;
    std::unique_ptr<FbStatement> m_deleteTastings, m_deleteMovements;
    std::unique_ptr<FbStatement> m_savepoint, m_release, m_rollback;
    std::string m_wineId;
    std::string m_user;
    unsigned m_written = 0;
    std::vector<TStep> m_steps;
    /// Per wine ID, whether it had tastings when last read. Only reads fill it; a write of a
    /// tasting forgets its wine, since the change that wrote it may yet be undone.
    std::unordered_map<std::string, bool> m_hasTastingsRead;
};

/// A new key for a tasting or a movement, in the journal's GUID form: HistoryKey of today, a part
/// drawn once per process from the system's entropy source (so that a save does not wait on that
/// source), and a count of the keys this process made.
std::string NewHistoryKey();

/// The key of the `sequence`th row that `source` (a run of the program, a generator) makes on
/// `day`: the day leads (so keys grow with time), `source` follows and the sequence ends it, so the
/// key index fills its pages from the end and keeps of each key little more than the characters
/// that differ from the one before. A GUID of version 8 (own layout); unique while no two sources
/// of one day share their 50 bits drawn.
std::string HistoryKey(int day, uint64_t source, uint64_t sequence);

/// A new value of ENTERED: above every one this process gave, and above the clock's microseconds
/// (so that a later run, whose clock has moved on, also writes above).
int64_t NextEntered();
