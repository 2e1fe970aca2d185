#pragma once

// The statements on TASTINGS and CELLAR_LOG, each prepared once per attachment, and the history
// work that belongs with the next change of a wine's row (run inside that change's savepoint).

#include "platform/db/Packet.h"
#include "store/WineHistory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FbAttachment;
class FbStatement;
class FbTransaction;

class TWineHistoryWriter {
public:
    /// Statements are made afresh for each attachment; nullptr: no history (every call raises).
    void Reset(FbAttachment* att);
    bool Ready() const { return m_att != nullptr; }

    TWineHistory Read(FbTransaction& tra, const std::string& wineId);
    TBottleState State(FbTransaction& tra, const std::string& wineId);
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
    /// Runs the queued steps by themselves, in `tra` under a savepoint: all or none of them.
    void RunAlone(FbTransaction& tra);

private:
    /// The statement, made from `sql()` the first time: a save spends nothing on its text.
    FbStatement& Statement(std::unique_ptr<FbStatement>& statement, FbTransaction& tra, std::string (*sql)());
    /// Binds the record's fields in table order from the parameter `first` on.
    void BindTasting(FbStatement& statement, FbTransaction& tra, const TTasting& tasting, int first);
    void BindMovement(FbStatement& statement, const TMovement& movement, int first);

    FbAttachment* m_att = nullptr;
    std::unique_ptr<FbStatement> m_readTastings, m_readMovements, m_state, m_latestBought;
    std::unique_ptr<FbStatement> m_insertTasting, m_updateTasting, m_deleteTasting;
    std::unique_ptr<FbStatement> m_insertMovement, m_deleteMovement, m_unlinkMovement;
    std::unique_ptr<FbStatement> m_deleteTastings, m_deleteMovements;
    std::unique_ptr<FbStatement> m_savepoint, m_release, m_rollback;
    std::string m_wineId;
    std::vector<TStep> m_steps;
};

/// A new key for a tasting or a movement: a random (version 4) GUID in the journal's form. Drawn
/// from an engine seeded once per process by the system's entropy source (as TStringUtils::NewGUID
/// draws every key), so that a save does not wait on that source.
std::string NewHistoryKey();

/// A new value of ENTERED: above every one this process gave, and above the clock's microseconds
/// (so that a later run, whose clock has moved on, also writes above).
int64_t NextEntered();
