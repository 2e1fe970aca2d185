#pragma once

// Finding and adding the index that lets the database find a table's rows by one column.

#include <string>

class FbAttachment;
class FbTransaction;

/// True when `table` has an active ascending index whose first column is `column`: the database
/// then finds the rows with a given value of `column` without reading the whole table.
bool FbHasIndexOn(FbAttachment& att, FbTransaction& tra, const std::string& table, const std::string& column);

/// True when `table` exists and has `column`.
bool FbHasColumn(FbAttachment& att, FbTransaction& tra, const std::string& table, const std::string& column);

/// What FbAddIndexIfMissing found.
enum class TFbIndexResult { Added, AlreadyThere, NoSuchColumn };

/// When `table` has `column` and no index on it, creates the ascending, non-unique index `name` on
/// it in a transaction of its own and commits it. Raises EIBError when the database refuses (a
/// read-only database, a user without the right).
TFbIndexResult FbAddIndexIfMissing(FbAttachment& att, const std::string& name, const std::string& table,
                                   const std::string& column);
