#pragma once

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

/// The argument of FilterByType; also the tags of the main window's filter menu items.
enum TWineType { wtWhite = 0, wtRed = 1, wtRose = 2, wtSparkling = 3, wtNone = 4 };

/// Which way the list is ordered by a chosen column; None: by name, as designed.
enum class TSortDirection { None, Ascending, Descending };

/// What a wine lover asks of the list: each part left empty asks nothing. Values are matched as
/// the journal holds them; numbers are read from the texts of vintage, rating and price; dates are
/// whole days (TDateTime), both ends included.
struct TWineFilter {
    std::vector<std::string> Types, Countries, Grapes, Regions;
    std::optional<double> VintageFrom, VintageTo, RatingFrom, RatingTo, PriceFrom, PriceTo;
    std::optional<double> PurchasedFrom, PurchasedTo, TastedFrom, TastedTo;
    /// Only wines without a tasting date (the tasting range then asks nothing).
    bool NeverTasted = false;
    /// Only wines with bottles left whose drinking window holds `DrinkYear` (an open end holds
    /// every year on its side), or whose window ended before it.
    enum class TDrinkWindow { Any, Now, Past };
    TDrinkWindow Drink = TDrinkWindow::Any;
    int DrinkYear = 0;

    bool Empty() const;
    bool operator==(const TWineFilter&) const = default;
};

/// Which wines of the cache show and in what order: the type filter, the quick search, the find
/// text, the wine filter and the chosen sort. Kept here so that a cache read anew gets them again.
class TWineSelection {
public:
    /// `nameField` is the cache's WINE field, whose ascending order is the designed one.
    TWineSelection(TClientDataSet& cds, const TField& nameField) : m_cds(cds), m_nameField(nameField) {}

    /// Makes current the first visible row whose name, vineyard, notes, region or supplier
    /// contains `text` (A-Z case folded); when none does, the current row stays current.
    void QuickSearch(const std::string& text);
    /// Shows only the wines of one type (wtNone: every wine); the first of them becomes current.
    void FilterByType(TWineType wineType);

    /// Orders by the column of that name as the field table says, rows with equal values by name;
    /// None, an empty or an unknown name: by name. The current wine stays current.
    void SortBy(const std::string& column, TSortDirection direction);
    const std::string& SortColumn() const { return m_sortColumn; }
    TSortDirection SortDirection() const { return m_sortDirection; }

    /// Shows only the wines holding every word of `text` in one of their free texts.
    void FindWines(const std::string& text);
    /// Readies the free texts for FindWines for at most `budget`; true while some remain.
    bool PrepareFind(std::chrono::milliseconds budget);
    bool FindReady() const { return m_cds.FindPrepared(FindFields()); }

    void SetWineFilter(const TWineFilter& filter);
    const TWineFilter& WineFilter() const { return m_wineFilter; }
    /// Ends the type filter, the find text and the wine filter.
    void ClearFilter();
    /// Gives the cache the find text and the wine filter again (after it read the rows anew).
    void Apply();

private:
    /// The fields FindWines searches: the free texts of the field table.
    std::vector<const TField*> FindFields() const;

    TClientDataSet& m_cds;
    const TField& m_nameField;
    std::string m_sortColumn;
    TSortDirection m_sortDirection = TSortDirection::None;
    std::string m_findText;
    TWineFilter m_wineFilter;
};
