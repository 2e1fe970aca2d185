#pragma once

// A journal shared on a server: what others changed (the table CHANGES), and what a save does when
// another computer changed the same wine since it was read.

#include "platform/core/DateTime.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct TWineField;

/// The event every save posts on a shared journal once it commits; the windows on the journal
/// listen for it.
inline constexpr const char* kJournalChangedEvent = "KORVANE_JOURNAL_CHANGED";

/// How a row of CHANGES names what was done, as CHANGES.KIND holds it.
inline constexpr const char* kChangeAdded = "Added";
inline constexpr const char* kChangeChanged = "Changed";
inline constexpr const char* kChangeDeleted = "Deleted";

/// One row of CHANGES: a wine's row of one table added, changed or deleted by a committed save.
struct TJournalChange {
    int64_t Seq = 0;
    std::string WineID;
    std::string Kind;  ///< kChangeAdded, kChangeChanged or kChangeDeleted
    std::string Table; ///< WINES, CELLAR, TASTINGS, CELLAR_LOG, WINE_PICTURES
    std::string Who;   ///< the server's user of the save (CURRENT_USER)
    TDateTime When = 0;
    int64_t Connection = 0; ///< the attachment that saved it (CURRENT_CONNECTION)
};

/// Which rows of CHANGES a data module has taken in. Sequence numbers are handed out when a save
/// writes, not when it commits, so a lower number may still come after a higher one: a number
/// missing below the highest seen stays awaited for a while (a save that rolled back leaves its
/// number missing for good).
class TChangeCursor {
public:
    /// Starts after `seq` (the highest number when the cache was read).
    void Reset(int64_t seq);
    /// Reads from here: every row above this number may still be news.
    int64_t ReadAfter() const { return m_low; }
    /// Takes `seq` in; false when it was taken in before.
    bool Take(int64_t seq, TDateTime now);
    /// Gives up on numbers awaited longer than `patience` (days) at `now`.
    void Expire(TDateTime now, double patience);

private:
    int64_t m_low = 0;        ///< every number up to it is taken in or given up on
    std::set<int64_t> m_seen; ///< taken in above m_low
    std::vector<std::pair<int64_t, TDateTime>> m_awaited; ///< missing above m_low, since when
};

/// One field that this user and another both changed, to different values, since it was read.
struct TFieldConflict {
    const TWineField* Field = nullptr;
    std::string Caption; ///< the field's name for the user ("Supplier")
    std::string Yours;   ///< as the editor saves it
    std::string Theirs;  ///< as the server holds it
    std::string ChangedBy;
    TDateTime ChangedAt = 0;
    bool KeepYours = true; ///< the user's choice
};

/// Asked when a save meets conflicts; sets each KeepYours and returns true, or false to save
/// nothing (the values stay with the caller for another try).
using TConflictHandler = std::function<bool(std::vector<TFieldConflict>& conflicts)>;

/// What taking in others' changes did to the cache.
struct TRemoteChanges {
    int Added = 0;
    int Changed = 0;
    int Deleted = 0;
    /// Wines whose rows were being edited here: taken in once the edit is over.
    int Waiting = 0;
    std::string LastWho; ///< of the newest change taken in
    TDateTime LastWhen = 0;
    std::string LastWine; ///< its wine's name
    bool Any() const { return Added + Changed + Deleted > 0; }
};
