#pragma once

// Made-up wines written into a journal, for trying the program out and for measuring it.

#include <cstdint>

class FbAttachment;

/// Inserts `count` generated wines (the same for the same seed) in one transaction; a value the
/// database refuses raises naming the wine and the column.
void FillWines(FbAttachment& att, uint64_t count, uint64_t seed);
