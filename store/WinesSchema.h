#pragma once

// The wine journal's table WINES: 25 nullable columns, no key, in the order the program expects
// them, and an ascending, non-unique index on ID so that a save finds its row without reading the
// whole table (two equal rows stay possible). The program, the database tool and the tests all
// take the table from here.

#include "platform/db/FbIndex.h"
#include "platform/db/Packet.h"

#include <memory>
#include <string>
#include <vector>

class FbAttachment;
class FbTransaction;
struct FbClient;
struct TOwnedTable;

/// The columns of WINES in table order: name, kind (text, date or text BLOB) and byte width of
/// the text columns, as the wine's field table (WineFields) gives them.
const std::vector<TColumnInfo>& WinesColumns();

/// The cellar's table beside WINES: one row per wine ID that has cellar data.
inline constexpr const char* kCellarTable = "CELLAR";

/// The columns of CELLAR after its key ID, in table order, as the cache holds them (texts).
const std::vector<TColumnInfo>& CellarColumns();

/// WinesColumns() and then CellarColumns(): one per field of WineFields(), in its order.
const std::vector<TColumnInfo>& JournalColumns();

/// Whether the journal has its CELLAR, seen from `tra`.
bool HasCellarTable(FbAttachment& att, FbTransaction& tra);

/// SELECT of every column of JournalColumns() for every wine: CELLAR's joined on ID as texts, or
/// NULL where `withCellar` is false (a journal without the table); ordered by `orderBy` if given.
std::string SelectJournalSql(bool withCellar, const char* orderBy = nullptr);

/// SelectJournalSql for the journal as it is: the cellar's columns its CELLAR lacks (an older
/// journal not yet opened by this build) read as NULL.
std::string SelectJournalSql(FbAttachment& att, FbTransaction& tra, const char* orderBy = nullptr);

/// UPDATE OR INSERT of one CELLAR row: ID, then one parameter per column of CellarColumns().
std::string UpsertCellarSql();

/// CREATE TABLE statement for an owned table: its key as NOT NULL PRIMARY KEY, then its fields.
std::string CreateOwnedTableSql(const TOwnedTable& table);

/// CREATE TABLE statement for CELLAR (ID CHAR(38) NOT NULL PRIMARY KEY, then the cellar fields).
std::string CreateCellarTableSql();

/// CREATE TABLE statement for WINES.
std::string CreateWinesTableSql();

/// INSERT statement for one row of WINES, one parameter per column in table order.
std::string InsertWineSql();

/// Creates a new journal file at `path` holding an empty WINES table with its index on ID and every
/// owned table empty (CELLAR, TASTINGS, CELLAR_LOG), opened
/// with the embedded engine as SYSDBA; returns the attachment. Raises when the file cannot be made.
std::unique_ptr<FbAttachment> CreateWineJournal(FbClient& client, const std::string& path);

/// Pages of the journal the embedded engine keeps in memory (2 MB at a new journal's 8 KB pages).
/// One user loads every row once, in one pass that a page cache does not speed up, and a save reads
/// a few pages of the index on ID and one of the rows; measured at 100,000 wines, 256 pages save as
/// fast as the engine's default of 2,048 and keep 15 MB less resident.
constexpr int kJournalPageBuffers = 256;

/// Gives WINES its index on ID when it has none, in a transaction of its own. Raises EIBError when
/// the database refuses (a read-only journal, a user without the right).
TFbIndexResult AddWinesIdIndex(FbAttachment& att);

/// Why the journal's `table` cannot take the program's values, in CellarTableMismatch's sentences
/// with that table named; empty when its columns fit or there is no such table.
std::string OwnedTableMismatch(FbAttachment& att, FbTransaction& tra, const TOwnedTable& table);

/// Why the journal's CELLAR cannot take the cellar's values, as plain sentences naming each column
/// that is missing or of another type than the program makes it ("The journal's table CELLAR has
/// LOCATION as CHAR(5); this program needs VARCHAR(60)."); empty when its columns fit or there is no
/// CELLAR. A longer text or a wider whole number fits.
std::string CellarTableMismatch(FbAttachment& att, FbTransaction& tra);

/// Brings the journal's `table` up to this build, each step once and in a transaction of its own:
/// creates the table when there is none, adds each column it lacks, creates each index it lacks.
/// Columns and tables the program does not know stay as they are. True when it made the table.
/// Raises EIBError when the database refuses the table or a column (a read-only journal, a user
/// without the right), and Exception with OwnedTableMismatch's sentences, changing nothing, when a
/// column is of another type or the key is missing. An index refused is left out: the table works
/// without it.
bool UpgradeOwnedTable(FbAttachment& att, const TOwnedTable& table);

/// UpgradeOwnedTable for every owned table, in their order; raises at the first refusal.
void UpgradeOwnedTables(FbAttachment& att);

/// UpgradeOwnedTable for CELLAR.
bool AddCellarTable(FbAttachment& att);

/// UpgradeOwnedTable for the history's tables, TASTINGS and CELLAR_LOG.
void AddHistoryTables(FbAttachment& att);

/// The table of what each save on a shared journal changed, and its sequence.
inline constexpr const char* kChangesTable = "CHANGES";
const TOwnedTable& ChangesTable();

/// UpgradeOwnedTable for CHANGES (with its sequence).
void AddChangesTable(FbAttachment& att);

/// Whether the journal has both history tables, seen from `tra`.
bool HasHistoryTables(FbAttachment& att, FbTransaction& tra);
