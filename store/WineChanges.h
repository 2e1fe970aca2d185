#pragma once

// The table CHANGES of a shared journal: each save writes what it changed there, in its own
// transaction, and posts kJournalChangedEvent; the other computers read it to know which wines to
// read again.

#include "store/WineSharing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FbAttachment;
class FbStatement;
class FbTransaction;

/// A row of CHANGES as another computer reads it, with the wine's name where it still has a row.
struct TReadChange : TJournalChange {
    std::string WineName;
};

/// The statements on CHANGES, each prepared once per attachment.
class TChangeLog {
public:
    /// Statements are made afresh for each attachment; nullptr: none (every call raises).
    void Reset(FbAttachment* att);
    bool Ready() const { return m_att != nullptr; }

    /// Writes a row per table in `tables` for the wine `wineId` and posts the event, in one round
    /// trip. With `after` >= 0 it first looks for rows of that wine by other attachments above
    /// `after` and, when there are, writes nothing: the highest such number. 0 when written.
    int64_t Write(FbTransaction& tra, const std::string& wineId, const std::string& kind,
                  const std::vector<std::string>& tables, int64_t after);
    /// The rows above `after`, in their order.
    std::vector<TReadChange> Read(FbTransaction& tra, int64_t after);
    /// The newest row of the wine by another attachment; Seq 0 when none.
    TJournalChange Newest(FbTransaction& tra, const std::string& wineId);
    /// The highest number written so far (0 for none).
    int64_t Highest(FbTransaction& tra);
    /// This attachment's number and user (CURRENT_CONNECTION, CURRENT_USER).
    std::pair<int64_t, std::string> Whoami(FbTransaction& tra);
    /// Removes rows older than `days`, in a transaction of its own; raises when refused.
    void Prune(int days);

private:
    FbAttachment* m_att = nullptr;
    std::vector<std::unique_ptr<FbStatement>> m_write; ///< by number of tables - 1
    std::unique_ptr<FbStatement> m_read, m_newest;
};
