#pragma once

// The wine journal's table WINES as the database tool creates it: 25 nullable columns, no key,
// no index, in the order the program expects them.

#include "platform/db/Packet.h"

#include <string>
#include <vector>

/// The columns of WINES in table order: name, kind (text, date or text BLOB) and byte width of
/// the text columns.
const std::vector<TColumnInfo>& WinesColumns();

/// CREATE TABLE statement for WINES.
std::string CreateWinesTableSql();

/// INSERT statement for one row of WINES, one parameter per column in table order.
std::string InsertWineSql();
