#pragma once

// What the journal's memory adds to the statistics: the tastings of TASTINGS and the bottles drunk
// and bought of CELLAR_LOG, each table read in one pass and joined in memory to the wines the grid
// shows; and the value of the bottles on hand.

#include "store/WineStatistics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FbAttachment;
class FbTransaction;
class TWineDataModule;

/// The history the statistics count, summed per wine ID: tastings and bottles drunk per month of
/// the kTastingMonths months up to today's, and bottles and spend bought per year.
class TStatisticsHistory {
public:
    /// Reads the journal's history, one pass over each table. A journal without the tables (or
    /// one of their columns) reads as one without history: its figures come from WINES alone.
    /// Raises when the database refuses a read.
    static TStatisticsHistory Read(FbAttachment& att, FbTransaction& tra, TDateTime today);

    /// Whether the history was read from a journal (not made empty, for figures of WINES alone).
    bool WasRead() const { return m_read; }
    bool HasTastings() const { return m_tastings; }
    bool HasMovements() const { return m_movements; }

    /// A count of one wine in one month of the window (0 the first).
    struct TMonthCount {
        uint32_t Wine;
        int Month;
        int64_t Count;
    };
    /// What one wine bought in one year (-1: undated) at one price.
    struct TBought {
        uint32_t Wine;
        int Year;
        int64_t Bottles;
        double Spend;     ///< price per bottle x bottles
        bool PriceUnread; ///< a price that holds no number
    };
    /// The wine ID's number among the history's wines; UINT32_MAX when it has none.
    uint32_t WineOf(std::string_view id) const;
    uint32_t Wines() const { return static_cast<uint32_t>(m_idOf.size()); }
    /// The entries of wine `wine`, in the order read.
    std::pair<const TMonthCount*, const TMonthCount*> Tastings(uint32_t wine) const;
    std::pair<const TMonthCount*, const TMonthCount*> Drunk(uint32_t wine) const;
    std::pair<const TBought*, const TBought*> Bought(uint32_t wine) const;

private:
    uint32_t Intern(std::string_view id);
    /// Whether the journal has each table with the columns read.
    void HaveTables(FbAttachment& att, FbTransaction& tra);
    template <class T>
    static void Group(std::vector<T>& entries, std::vector<uint32_t>& starts, uint32_t wines);

    bool m_read = false, m_tastings = false, m_movements = false;
    /// The IDs' bytes, in blocks that never move, and the number of each.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_blockLeft = 0, m_blockUsed = 0;
    /// An open-addressed table of the IDs' hashes (a power of two in size, at most half full):
    /// at a million wines a node per ID would cost more than the rows' reading does.
    struct TSlot {
        uint64_t Hash = 0;
        uint32_t Wine = UINT32_MAX;
    };
    std::vector<TSlot> m_slots;
    std::vector<std::string_view> m_idOf;
    std::string_view m_lastId;
    uint32_t m_last = UINT32_MAX;
    /// Each vector grouped by wine; the wine's entries from starts[wine] to starts[wine + 1].
    std::vector<TMonthCount> m_tasted, m_drunk;
    std::vector<TBought> m_bought;
    std::vector<uint32_t> m_tastedStarts, m_drunkStarts, m_boughtStarts;
};

/// Every chart over the visible rows of `cds`, the purchases and tastings and the bottles drunk
/// counted from `history`: a wine without tastings there still counts its WINES tasting date (once
/// in its month, unless a tasting of that month stands for it), one without "Bought" movements its
/// WINES purchase (as many bottles as it has, at least one, at its price).
TWineStatistics ComputeWineStatistics(const TClientDataSet& cds, TDateTime today,
                                      const TStatisticsHistory& history);

/// The charts ComputeWineStatistics counts from `history` and the rows' WINES columns: purchases
/// per year and tastings per month (put where they stand among `stats`' charts of WINES) and the
/// bottles drunk per month (added at the end).
void AddHistoryCharts(const TClientDataSet& cds, TDateTime today, const TStatisticsHistory& history,
                      TWineStatistics& stats);

/// The history the statistics last read from a journal, kept while the journal takes no change:
/// at a million wines the read costs seconds, and a click on a bar or a new filter changes none of it.
struct TStatisticsHistoryCache {
    uint64_t Writes = 0; ///< the data module's JournalWrites() when it was read
    TDateTime Day = 0;   ///< the day it was read for (its months end there)
    bool Read = false;
    TStatisticsHistory History;
    std::string Failure; ///< why it could not be read; empty when it was
};

/// The statistics of `dm`'s journal: its cache's visible rows and the history read in its
/// transaction (or taken from `cache` when the journal took no change since it was filled).
/// When the history cannot be read the figures come from WINES alone and the charts' notes say why.
TWineStatistics ComputeJournalStatistics(TWineDataModule& dm, TDateTime today,
                                         TStatisticsHistoryCache* cache = nullptr);

/// A bottle's value: the cellar's value per bottle, else the price, whichever first holds a
/// number (ReadPrice); nothing when neither does.
std::optional<double> BottleValue(std::string_view cellarValue, std::string_view price);
