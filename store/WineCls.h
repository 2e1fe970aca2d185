#pragma once

#include "platform/core/DateTime.h"

#include <span>
#include <string>

/// One wine in memory: the 14 used columns of WINES and whether the wine is being added. The unit
/// of exchange between the data module, the main window's commands and the wine editor.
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
    bool IsNew = false;

    /// Empties ID and Price and clears IsNew; every other member stays.
    void Clear();
    /// Defaults of a wine being added: a new ID, today as purchase and tasting date, no price.
    void InitNew();
};

/// One of the 14 fields a wine shares with its row: the name the dataset knows it by (matched
/// without regard to case) and the member that holds it, a text or a date.
struct TWineField {
    const char* Name;
    std::string TWineCls::*Text = nullptr;
    TDateTime TWineCls::*Date = nullptr;

    bool IsDate() const { return Date != nullptr; }
};

/// The 14 fields in the order the data module reads and writes them; the editor walks the same
/// table for the ones it shows.
std::span<const TWineField> WineFields();
