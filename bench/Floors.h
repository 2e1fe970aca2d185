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
/// bytes but keeping nothing; the time stops before the detach.
TFetchFloor FetchEveryRow(const std::string& databasePath);
/// The same for the rows of `select`.
TFetchFloor FetchEveryRow(const std::string& databasePath, const std::string& select);

namespace plain {
class TAttachment;
}
/// The same in the attachment `att`, which stays (the time from the call, without an attach).
TFetchFloor FetchEveryRow(plain::TAttachment& att, const std::string& select);

/// Wine types as one byte each: what the filter needs of a row, and no more.
enum TColourCode : uint8_t { ccOther = 0, ccWhite, ccRed, ccRose, ccSparkling };
TColourCode ColourCode(std::string_view colour);

/// What the quick search and the filter read, laid out as plainly as it can be: the five searched
/// texts of every row one after the other in one block (each ended by a zero byte, which no
/// searched text holds), and one colour code per row.
struct TBrowseRows {
    std::string Texts;
    std::vector<uint8_t> Colours;
};

/// Reads TBrowseRows from the database through the plain client.
TBrowseRows ReadBrowseRows(const std::string& databasePath);

/// True when `needle` occurs in one of the texts, A-Z case folded: one pass over the bytes where
/// they lie, folding on the fly, no copy.
bool TextsContain(const std::string& texts, const std::string& needle);

/// The positions of the rows with `code` (every row for ccOther) into `rows`.
void RowsOfColour(const std::vector<uint8_t>& colours, TColourCode code, std::vector<int32_t>& rows);
