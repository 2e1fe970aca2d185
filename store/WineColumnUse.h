#pragma once

#include "platform/db/SortKind.h"

#include <string_view>

/// How the wine list orders and finds by a column of WINES, keyed by the column's name (any case):
/// the sort kind of a click on its title, and whether the find box searches it. Names that are not
/// columns of WINES sort as texts and are not searched.
struct TWineColumnUse {
    TSortKind sortKind = TSortKind::Text;
    /// A text a wine lover writes (names, places, tasting notes); the find box searches it.
    bool freeText = false;
};

TWineColumnUse WineColumnUse(std::string_view column);
