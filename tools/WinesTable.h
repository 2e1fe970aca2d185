#pragma once

// The wine journal's table WINES as the database tool creates it: 25 nullable columns, no key,
// no index, in the order the program expects them.

#include "platform/db/Packet.h"

#include <cstdint>

#include <string>
#include <vector>

/// The columns of WINES in table order: name, kind (text, date or text BLOB) and byte width of
/// the text columns.
const std::vector<TColumnInfo>& WinesColumns();

/// CREATE TABLE statement for WINES.
std::string CreateWinesTableSql();

/// INSERT statement for one row of WINES, one parameter per column in table order.
std::string InsertWineSql();

class FbAttachment;

/// Inserts `count` generated wines (the same for the same seed) in one transaction; a value the
/// database refuses raises naming the wine and the column.
void FillWines(FbAttachment& att, uint64_t count, uint64_t seed);
