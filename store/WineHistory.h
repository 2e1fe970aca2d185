#pragma once

// A wine's memory: every tasting (table TASTINGS) and every change of the bottles on hand (table
// CELLAR_LOG), many rows per wine ID, kept beside WINES and CELLAR and written in the same
// transaction as the wine's own change. WINES keeps showing the latest of them: its tasting date,
// rating and sheet are the latest tasting's, its purchase date, price and supplier the latest
// purchase's, and CELLAR.BOTTLES is the sum of the movements.

#include "platform/core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FbAttachment;
class FbTransaction;
class TWineCls;

/// One tasting of a wine. Every member has an initialiser: a caller names only what it gives
/// (`{.Tasted = day, .Notes = text}`).
struct TTasting {
    std::string Key{};    ///< its own key (a GUID of the journal's form); empty until it is written
    std::string WineID{}; ///< the wine's ID in WINES
    TDateTime Tasted = 0;
    std::string Rating{}; ///< 0-10 as text; empty: not rated
    std::string Appearance{};
    std::string Nose{};
    std::string Palate{};
    std::string Food{};
    std::string Conclusion{};
    std::string Quality{};
    std::string Notes{}; ///< the tasting's own note (a text BLOB); never the wine's NOTES
    std::string Occasion{};
    std::string Taster{};      ///< who tasted
    std::string MovementKey{}; ///< the movement it came from (the bottle drunk); empty: none
    /// Where an imported tasting came from ("CellarTracker iNote 123"): importing it again adds
    /// nothing. Empty for the user's own.
    std::string Origin{};
    /// The order it was written in (ENTERED): ties of the date go by it. 0 until it is written.
    int64_t Entered = 0;
    /// The journal's user who wrote it (on a shared journal, the person's own login); empty
    /// until it is written.
    std::string EnteredBy{};

    bool operator==(const TTasting&) const = default;
};

// The kinds of movement, as CELLAR_LOG.KIND holds them.
inline constexpr const char* kBought = "Bought";
inline constexpr const char* kDrunk = "Drunk";
inline constexpr const char* kGiven = "Given";
inline constexpr const char* kBroken = "Broken";
inline constexpr const char* kCounted = "Counted";
/// The kinds in the order the user chooses among them.
const std::vector<std::string>& MovementKinds();

/// One change of the bottles on hand.
struct TMovement {
    std::string Key{};
    std::string WineID{};
    TDateTime Date = 0;
    int Count = 0;        ///< bottles in (positive) or out (negative)
    std::string Kind{};   ///< one of MovementKinds()
    std::string Price{};  ///< per bottle, as typed; empty: none
    std::string Source{}; ///< from whom it came, or the occasion
    std::string Note{};
    std::string Origin{};    ///< as TTasting::Origin
    int64_t Entered = 0;     ///< as TTasting::Entered
    std::string EnteredBy{}; ///< as TTasting::EnteredBy

    bool operator==(const TMovement&) const = default;
};

/// What a wine's History page shows: its tastings and movements, each newest first (by date, then
/// the order they were written).
struct TWineHistory {
    std::vector<TTasting> Tastings;
    std::vector<TMovement> Movements;
};

/// The tasting that `wine`'s latest-tasting columns of WINES hold (date, rating, sheet); its Key,
/// notes, occasion and taster empty.
TTasting TastingOfWine(const TWineCls& wine);
/// Copies `tasting`'s date, rating and sheet into `wine`'s latest-tasting columns.
void ShowTastingInWine(const TTasting& tasting, TWineCls& wine);
/// Copies a "Bought" movement's date, price and source into `wine`'s purchase columns.
void ShowPurchaseInWine(const TMovement& bought, TWineCls& wine);
/// Whether `wine`'s latest-tasting columns hold a tasting at all (a date or any sheet text).
bool WineHasTasting(const TWineCls& wine);

/// The latest of `tastings` (by date, an undated one the oldest, then by Entered); nullptr for none.
const TTasting* LatestTasting(const std::vector<TTasting>& tastings);

/// The first line of a note, as the History page lists it.
std::string FirstLine(std::string_view note);

/// The first and the last day a tasting or a movement may be dated (as the date pickers allow).
TDateTime FirstHistoryDate();
TDateTime LastHistoryDate();

/// The history of the wine `wineId` as the journal holds it in `tra`, each list newest first. A
/// journal without the tables (one that may not be changed) reads as no history.
TWineHistory ReadWineHistory(FbAttachment& att, FbTransaction& tra, const std::string& wineId);

/// Writes `tasting` as a new row of TASTINGS and returns it as written: a new Key when it had none,
/// Entered above every earlier one when 0, texts cut to their columns (never inside a UTF-8
/// character). A date of 0 is no date; one outside FirstHistoryDate..LastHistoryDate raises.
TTasting InsertTasting(FbAttachment& att, FbTransaction& tra, const TTasting& tasting);
/// The same for a row of CELLAR_LOG; a movement must be dated. CELLAR.BOTTLES is not changed.
TMovement InsertMovement(FbAttachment& att, FbTransaction& tra, const TMovement& movement);

/// The bottles of a wine ID as the journal holds them.
struct TBottleState {
    int Movements = 0;  ///< its rows in CELLAR_LOG
    int64_t Sum = 0;    ///< their counts added up
    int64_t OnHand = 0; ///< CELLAR.BOTTLES (0 when empty or without a row)
    bool HasCellarRow = false;
    int Tastings = 0; ///< its rows in TASTINGS
};
TBottleState ReadBottleState(FbAttachment& att, FbTransaction& tra, const std::string& wineId);

/// The movement that opens the history of `wine`'s count when it has no movements yet: a "Bought"
/// of the count on hand, dated PURCHASED (else `today`) with its PRICE and SUPPLIER, when WINES
/// shows a purchase; else a "Counted" of the count on hand; none (Count 0, Kind empty) when neither.
TMovement OpeningMovement(const TWineCls& wine, int64_t onHand, TDateTime today);

/// Keeps the invariant after CELLAR.BOTTLES or the movements of `wine` were written by hand (an
/// import): a wine with movements whose sum differs from CELLAR.BOTTLES gets one "Counted"
/// movement of the difference, dated today; one without movements but with bottles on hand gets its
/// OpeningMovement. The movement written, if any (Count 0: none).
TMovement BalanceBottles(FbAttachment& att, FbTransaction& tra, const TWineCls& wine);
