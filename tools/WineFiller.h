#pragma once

// Made-up wines written into a journal, for trying the program out and for measuring it.

#include <cstdint>
#include <memory>
#include <string>

class FbAttachment;
struct FbClient;

/// What a generated journal holds.
struct TFillPlan {
    uint64_t Wines = 0;
    /// Tastings and bottle movements, spread over the wines at random and over the five years up to
    /// Today.
    uint64_t Tastings = 0;
    uint64_t Movements = 0;
    uint64_t Seed = 1;
    /// The last day of the history, in whole days since 30 December 1899; 0: today.
    int Today = 0;
    /// Whether the history's own rows (TASTINGS, CELLAR_LOG) are written. Without them the wines are
    /// those with them, their columns and bottles showing the history: what the rows weigh is the
    /// difference of the two files.
    bool HistoryRows = true;
};

/// Fills the journal as `plan` says, the same for the same seed and day. Every row goes through one
/// prepared statement of its table, committed in batches. A wine with movements gets its CELLAR
/// row holding their sum as its bottles. A value the database refuses raises naming the wine and
/// the column.
void FillJournal(FbAttachment& att, const TFillPlan& plan);

/// Inserts `count` generated wines (the same for the same seed) without history.
void FillWines(FbAttachment& att, uint64_t count, uint64_t seed);

/// Attaches to the new journal `path` (no other attachment open) for FillJournal, with a page cache
/// of its own that holds the indexes a large fill writes into at random, so that their pages are
/// not written out and read back again for every row.
std::unique_ptr<FbAttachment> AttachToFill(FbClient& client, const std::string& path);
