#pragma once

// A wine's memory: every tasting (table TASTINGS) and every change of the bottles on hand (table
// CELLAR_LOG), many rows per wine ID, kept beside WINES and CELLAR and written in the same
// transaction as the wine's own change. WINES keeps showing the latest of them: its tasting date,
// rating and sheet are the latest tasting's, its purchase date, price and supplier the latest
// purchase's, and CELLAR.BOTTLES is the sum of the movements.

#include "platform/core/DateTime.h"

#include <string>
#include <string_view>
#include <vector>

class TWineCls;

/// One tasting of a wine.
struct TTasting {
    std::string Key;    ///< its own key (a GUID of the journal's form); empty until it is written
    std::string WineID; ///< the wine's ID in WINES
    TDateTime Tasted = 0;
    std::string Rating; ///< 0-10 as text; empty: not rated
    std::string Appearance;
    std::string Nose;
    std::string Palate;
    std::string Food;
    std::string Conclusion;
    std::string Quality;
    std::string Notes; ///< the tasting's own note (a text BLOB); never the wine's NOTES
    std::string Occasion;
    std::string Taster;      ///< who tasted
    std::string MovementKey; ///< the movement it came from (the bottle drunk); empty: none
    /// Where an imported tasting came from ("CellarTracker iNote 123"): importing it again adds
    /// nothing. Empty for the user's own.
    std::string Origin;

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
    std::string Key;
    std::string WineID;
    TDateTime Date = 0;
    int Count = 0;    ///< bottles in (positive) or out (negative)
    std::string Kind; ///< one of MovementKinds()
    std::string Price;  ///< per bottle, as typed; empty: none
    std::string Source; ///< from whom it came, or the occasion
    std::string Note;
    std::string Origin; ///< as TTasting::Origin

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
/// Whether `wine`'s latest-tasting columns hold a tasting at all (a date or any sheet text).
bool WineHasTasting(const TWineCls& wine);

/// The first line of a note, as the History page lists it.
std::string FirstLine(std::string_view note);
