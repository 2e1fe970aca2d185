#pragma once

#include "platform/core/DateTime.h"
#include "store/WineFields.h"

#include <string>

/// One wine in memory: every column of WINES and whether the wine is being added. The unit of
/// exchange between the data module, the main window's commands and the wine editor.
class TWineCls {
public:
    /// Every member empty, zero or false, then Clear.
    TWineCls();

    std::string ID;
    std::string Colour;
    std::string Vineyard;
    std::string Wine;
    TDateTime Purchased = 0;
    std::string Region;
    std::string Vintage;
    std::string Notes;
    std::string Image;
    std::string Rating;
    std::string Grape;
    std::string Supplier;
    std::string Price;
    TDateTime TasteDate = 0;
    std::string Country;
    std::string Appearance;
    std::string Nose;
    std::string Palate;
    std::string Food;
    std::string Conclusion;
    std::string Quality;
    std::string Custom1;
    std::string Custom2;
    std::string Custom3;
    std::string CustomMemo;
    // The cellar (table CELLAR, beside WINES): texts as the editor shows them, empty for none.
    std::string Bottles;
    std::string SizeMl;
    std::string Location;
    std::string Bin;
    std::string DrinkFrom;
    std::string DrinkTo;
    std::string BottleValue;
    bool IsNew = false;

    /// True when any cellar value is given: the wine then has a row in CELLAR.
    bool HasCellar() const;

    /// Empties ID and Price and clears IsNew; every other member stays.
    void Clear();
    /// Defaults of a wine being added: a new ID, today as purchase and tasting date, no price.
    void InitNew();
};
