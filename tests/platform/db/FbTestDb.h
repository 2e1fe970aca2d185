#pragma once

// A scratch database with a small generic table, made fresh for each test.

#include "platform/db/DataSetProvider.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBTable.h"

#include <filesystem>
#include <string>
#include <vector>

struct FbTestDb {
    std::filesystem::path dir;
    std::string path;

    /// Creates `ITEMS (CODE CHAR(10), NAME CHAR(20), BORN DATE, MEMO BLOB SUB_TYPE TEXT)` in a new file.
    explicit FbTestDb(const std::string& location = "");
    ~FbTestDb();

    /// Runs statements in one transaction on a connection of its own.
    void Exec(const std::vector<std::string>& sql) const;
    /// Rows of `select` as text: each value or "<null>", joined by "|".
    std::vector<std::string> Query(const std::string& select) const;
};

/// The database components of one connection, opened on a table as a data module would.
struct Connection {
    TIBDatabase db;
    TIBTransaction tra;
    TIBTable table;
    TDataSetProvider provider;

    explicit Connection(const std::string& path, const std::string& user = "SYSDBA",
                        const std::string& password = "");
};
