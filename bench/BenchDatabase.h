#pragma once

#include <cstdint>
#include <string>

/// Creates the database file `path` with the table WINES holding `wines` made-up wines (the same
/// ones for the same seed), as the database tool does, and detaches from it.
void CreateWineDatabase(const std::string& path, int wines, uint64_t seed);
