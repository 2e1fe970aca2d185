#pragma once

// Paper copies: the wine list as the grid shows it, and one wine's tasting card.

#include <string>
#include <utility>
#include <vector>

class QPrinter;
class TDBGrid;
class TWineCls;

/// What a tasting card shows of one wine; texts are bytes as the journal holds them.
struct TWineCard {
    std::string Title;
    std::vector<std::pair<std::string, std::string>> Fields;  ///< caption, value
    std::vector<std::pair<std::string, std::string>> Tasting; ///< the tasting sheet
    std::string Notes;
    std::string ImagePath;
};

/// The card of `wine`: its fields and tasting sheet in the editor's order, the own fields under the
/// user's names `ownLabels`.
TWineCard WineCardOf(const TWineCls& wine, const std::vector<std::string>& ownLabels);

/// Prints the rows `grid` shows, its visible columns in their current order and relative widths,
/// under `title`, with the date and "Page n of m" at the foot of every page.
void PrintWineList(QPrinter& printer, const TDBGrid& grid, const std::string& title);

/// Prints `card`: the wine's fields beside its label picture (upright, scaled to fit), the tasting
/// sheet and the notes; more pages when the notes need them. A picture that cannot be loaded is
/// left out.
void PrintWineCard(QPrinter& printer, const TWineCard& card);
