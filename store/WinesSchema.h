#pragma once

// The wine journal's table WINES: 25 nullable columns, no key, in the order the program expects
// them. The program, the database tool and the tests all take the table from here.

#include "platform/db/Packet.h"

#include <memory>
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
class FbClient;

/// Creates a new journal file at `path` holding an empty WINES table, opened with the embedded
/// engine as SYSDBA; returns the attachment. Raises when the file cannot be made.
std::unique_ptr<FbAttachment> CreateWineJournal(FbClient& client, const std::string& path);
