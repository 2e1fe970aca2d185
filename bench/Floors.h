#pragma once

// The floors the journal's operations are held against: the same work done in plain loops or
// straight through the Firebird client, with nothing of the program's layers in between.

#include <cstdint>
#include <string>
#include <vector>

/// What a bare fetch of every wine cost, and what the values it read weigh.
struct TFetchFloor {
    double Seconds = 0; ///< attach, prepare, open, fetch and decode every row, every BLOB read
    int Rows = 0;
    /// Bytes of all values: texts without pad blanks, 4 per date, nothing for NULL.
    double ValueBytes = 0;
};

/// Selects every row of WINES in a new attachment and decodes each value, reading every BLOB's
/// bytes but keeping nothing; the time stops before the clean-up.
TFetchFloor FetchEveryRow(const std::string& databasePath);

/// True when one of `texts` contains `needle`, A-Z case folded: the quick search's test in a
/// plain loop (one reused buffer, no allocation per text).
bool AnyTextContains(const std::vector<std::string>& texts, const std::string& needle);

/// The positions in `colours` equal to `colour` (every position for an empty one) into `rows`:
/// the filter's work in a plain loop.
void RowsOfColour(const std::vector<std::string>& colours, const std::string& colour,
                  std::vector<int32_t>& rows);
