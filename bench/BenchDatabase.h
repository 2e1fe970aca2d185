#pragma once

#include "tools/WineFiller.h"

#include <cstdint>
#include <string>

/// Creates the database file `path` with the table WINES holding `wines` made-up wines (the same
/// ones for the same seed), as the database tool does, and detaches from it.
void CreateWineDatabase(const std::string& path, int wines, uint64_t seed);

/// The same for a journal whose wines carry a history, as `winedb create --tastings N --movements N`
/// makes it: `plan` says how many wines, tastings and bottle movements (e.g. 3 of each per wine),
/// and whether the history's own rows are written (see TFillPlan).
void CreateWineDatabase(const std::string& path, const TFillPlan& plan);
