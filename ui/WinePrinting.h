#pragma once

// Paper copies: the wine list as the grid shows it, one wine's tasting card, and the cellar list
// of the bottles by where they lie.

#include <QImage>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class TClientDataSet;
class TDBGrid;
class TWineCls;
struct TWineHistory;

/// What a tasting card shows of one wine; texts are bytes as the journal holds them.
struct TWineCard {
    std::string Title;
    std::vector<std::pair<std::string, std::string>> Fields;  ///< caption, value
    std::vector<std::pair<std::string, std::string>> Tasting; ///< the tasting sheet
    std::vector<std::pair<std::string, std::string>> Cellar;  ///< bottles, place, window, value
    /// The last tastings (at most five) and every bottle movement, newest first: date, the rest.
    std::vector<std::pair<std::string, std::string>> Tastings;
    std::vector<std::pair<std::string, std::string>> Movements;
    std::string Notes;
    std::string ImagePath;
    std::string BackImagePath;
    /// The front and back label as the editor shows them (the journal's copy where a file is gone);
    /// a null one is read from its path.
    QImage Front, Back;
};

/// The card of `wine`: its fields, tasting sheet and cellar values in the editor's order, the own
/// fields under the user's names `ownLabels`, fields without a value left out; and of `history`
/// (newest first, as the journal reads it) the last five tastings and the movements.
TWineCard WineCardOf(const TWineCls& wine, const std::vector<std::string>& ownLabels,
                     const TWineHistory& history);

/// Prints the rows `grid` shows, its visible columns in their current order, under `title`, with
/// the date and "Page n of m" at the foot of every page. Numbers stand right-aligned in columns
/// just wide enough for them; the text columns share the rest in the grid's proportions and wrap
/// a text too long for them onto more lines. False when the printer could not be painted on.
bool PrintWineList(QPrinter& printer, const TDBGrid& grid, const std::string& title);

/// Prints `card`: the wine's fields beside its label pictures (upright, scaled to fit), the cellar
/// row, the tasting sheet, the last tastings, the bottle movements and the notes; more pages when
/// the notes need them. A picture that cannot be loaded is left out. False when the printer could
/// not be painted on.
bool PrintWineCard(QPrinter& printer, const TWineCard& card);

/// The wines with bottles, by location and then bin; texts are bytes as the journal holds them.
struct TCellarList {
    struct Wine {
        std::string Name, Vineyard, Vintage, SizeMl;
        int64_t Bottles = 0;
    };
    struct Bin {
        std::string Name; ///< empty: the wines of the location that lie in no bin
        int64_t Bottles = 0;
        std::vector<Wine> Wines;
    };
    struct Location {
        std::string Name; ///< empty: wines with bottles and no location
        int64_t Bottles = 0;
        std::vector<Bin> Bins;
    };
    std::vector<Location> Locations;
    int64_t Bottles = 0;
    int64_t Wines = 0;
};

/// The visible rows of `cds` that hold at least one bottle: locations in alphabetical order (no
/// location last), in each the wines without a bin first and then the bins (numbers in them by
/// value: "2" before "10"), the wines of a bin by name and vintage.
TCellarList CellarListOf(const TClientDataSet& cds);

/// Prints `list` under `title`: a line per location and per bin with its bottles, the wines under
/// them, and the total at the end. False when the printer could not be painted on.
bool PrintCellarList(QPrinter& printer, const TCellarList& list, const std::string& title);
