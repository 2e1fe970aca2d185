#pragma once

// Reading a test database back on a connection of its own, as another program would.

#include <string>
#include <vector>

/// Rows of `select` on the database at `path` (embedded, SYSDBA): each row's values joined by "|",
/// NULL as "<null>", dates as their day number, fixed-width values without their pad blanks.
std::vector<std::string> QueryRows(const std::string& path, const std::string& select);
