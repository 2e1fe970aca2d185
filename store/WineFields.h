#pragma once

// The field table: every column of the journal, the tables the program owns, and how each field
// is shown, edited, searched, sorted, exported and imported.

#include "platform/core/DateTime.h"
#include "platform/db/Packet.h"
#include "platform/db/SortKind.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TWineCls;
struct TTasting;
struct TMovement;

/// Where the wine editor shows a field.
enum class TEditorPage { epNone, epWine, epTasting, epOwnFields, epCellar };

/// The table a field's column lives in: WINES, CELLAR beside it (one row per wine ID), or the
/// wine's history: TASTINGS (one row per tasting) and CELLAR_LOG (one row per change of the bottles).
/// twNone: a table of the program's whose columns are no wine's fields (TOwnedTable::Columns).
enum class TWineTable { twWines, twCellar, twTastings, twCellarLog, twNone };

/// The kind of control that shows a field in the editor. ecCombo offers the values the journal
/// already holds, most used first; the designed page's controls are built by the editor itself.
enum class TEditorControl { ecNone, ecEdit, ecCombo, ecDate, ecMemo, ecDesigned, ecSpin, ecYear };

/// Which service's CSV export a header belongs to.
enum class TImportService { isCellarTracker, isVivino };

/// How one column of another service's export becomes part of a wine.
enum class TImportRule {
    irText,     ///< the value, as it is
    irIfEmpty,  ///< the value, when no earlier column filled the field; else kept in CUSTOMMEMO
    irColour,   ///< the wine type words White, Red, Rose, Sparkling; anything else as it is
    irDate,     ///< M/D/YYYY, D/M/YYYY or YYYY-MM-DD, a time of day after it ignored
    irScore100, ///< 100-point score -> 0-10 rating
    irStars5,   ///< 5-star rating -> 0-10 rating
    irAppend,   ///< appended to NOTES as a paragraph of its own
    irCount,    ///< a whole number of bottles, 0 or more
    irSizeMl,   ///< a bottle size ("750ml", "1.5L", "750") in millilitres
    irYear,     ///< a year from 1000 to 9999
    irYearFrom, ///< the first year of a window "2024 - 2030"
    irYearTo,   ///< the last year of a window "2024 - 2030"
};

/// One column of a service's export that feeds a field (headers compared without regard to case).
struct TImportSource {
    TImportService Service;
    const char* Header;
    TImportRule Rule = TImportRule::irText;
};

/// One column of WINES or of a table the program owns: what it is, the record member that holds it,
/// and how the program shows, edits, searches, sorts, exports and imports it. The one place that
/// knows a wine's fields.
struct TWineField {
    /// The name the dataset knows it by, in mixed case (matched without regard to case);
    /// ColumnName() is the column's name in WINES.
    const char* Name;
    TColumnKind Kind;
    int Width = 0; ///< byte width of a text column (a cellar number's widest text)
    TWineTable Table = TWineTable::twWines;
    /// The column's SQL type in its owned table (its values travel as text); empty for WINES.
    const char* SqlType = "";
    std::string TWineCls::*Text = nullptr;
    TDateTime TWineCls::*Date = nullptr;

    /// The field's name for the user: the editor's label, the HTML list's title.
    const char* Caption = "";
    /// Grid column: its place (designed columns 0-8 first), title and width (-1: the grid's
    /// default); -1 for a field the grid never shows.
    int GridOrder = -1;
    const char* GridTitle = "";
    int GridWidth = -1;
    /// One of the quick search's five columns.
    bool QuickSearched = false;
    /// A text of the wine's (names, type, price, notes, tasting texts): what the find box reads.
    bool FreeText = false;
    /// How a click on its title orders the list: texts without regard to case and accents, dates
    /// and the name as they are held, a vintage "NV" or a price "€12,50" by the number it holds.
    TSortKind Sort = TSortKind::Text;
    TEditorPage Page = TEditorPage::epNone;
    TEditorControl Control = TEditorControl::ecNone;
    /// Place on its editor page (from 0).
    int EditorOrder = 0;
    /// 1-3: the user names this field on the Settings page; Caption is the default name.
    int OwnLabel = 0;
    /// Place among the HTML list's columns (from 0) and its title there; -1: not a column of it.
    int HtmlOrder = -1;
    const char* HtmlTitle = "";
    /// Shown in the HTML list's tasting sheet, the lines under the wine's row.
    bool TastingSheet = false;
    std::vector<TImportSource> Imports = {};

    // A column of TASTINGS or CELLAR_LOG: the member of its record that holds it (one of them).
    // Caption is then the CSV header and the History page's column title.
    std::string TTasting::*TastingText = nullptr;
    TDateTime TTasting::*TastingDate = nullptr;
    int64_t TTasting::*TastingNumber = nullptr;
    std::string TMovement::*MovementText = nullptr;
    TDateTime TMovement::*MovementDate = nullptr;
    int TMovement::*MovementCount = nullptr;
    int64_t TMovement::*MovementNumber = nullptr;
    /// The column of WINES that shows this column's latest value (a tasting's date, rating and
    /// sheet; a "Bought" movement's date, price and source); empty for none.
    const char* ShownIn = "";

    bool IsDate() const { return Date != nullptr || TastingDate != nullptr || MovementDate != nullptr; }
    /// The column's name in WINES: Name in upper case.
    std::string ColumnName() const;
};

/// Every column of WINES in table order, then the cellar's columns in the order of CELLAR (its key
/// ID aside). The data module reads and writes them in this order.
std::span<const TWineField> WineFields();
/// The fields of one table, in table order (an owned table's without its key).
std::vector<const TWineField*> TableFields(TWineTable table);
/// The columns of TASTINGS, then those of CELLAR_LOG, each table's key aside, in table order.
std::span<const TWineField> HistoryFields();
/// The field of the column `name` (any case) of TASTINGS or CELLAR_LOG; nullptr when none.
const TWineField* FindHistoryField(TWineTable table, std::string_view name);

/// An ascending, non-unique index the program keeps on one column of a table of its own.
struct TOwnedIndex {
    const char* Name;
    const char* Column;
};

/// A column of an owned table that is no field of a wine (a picture's bytes, a link's role).
struct TOwnedColumn {
    std::string Name;
    std::string SqlType;
};

/// A table the program owns beside the designed WINES: its name, its key (the first column, one
/// row per key), its indexes; its other columns are TableFields(Table), then Columns. Its DDL and
/// the upgrade of an older journal are made from this alone.
struct TOwnedTable {
    const char* Name;
    TWineTable Table;
    const char* Key;
    const char* KeyType;
    std::vector<TOwnedIndex> Indexes;
    std::vector<TOwnedColumn> Columns = {};
    /// A sequence the table's rows draw their key from (NEXT VALUE FOR it); empty for none.
    const char* Sequence = "";
};

/// The columns of `table` after its key, in table order: its fields' and then its own.
std::vector<TOwnedColumn> OwnedColumns(const TOwnedTable& table);

/// Every table the program owns, in the order they are made.
std::span<const TOwnedTable> OwnedTables();
/// The owned table that holds the fields of `table` (not twWines or twNone).
const TOwnedTable& OwnedTable(TWineTable table);
/// The field of the column `name` (any case); nullptr when there is none.
const TWineField* FindWineField(std::string_view name);
/// The place of the column `name` (any case) in WineFields(); raises when there is none.
size_t WineFieldIndex(std::string_view name);
/// The fields the grid can show, in grid order.
std::vector<const TWineField*> GridFields();
/// The fields of one editor page, in the page's order.
std::vector<const TWineField*> EditorFields(TEditorPage page);
/// The caption of `field` with the user's own names for the fields the user names (index 0-2 for
/// labels 1-3; an empty or missing one keeps the default).
std::string FieldCaption(const TWineField& field, const std::vector<std::string>& ownLabels);
