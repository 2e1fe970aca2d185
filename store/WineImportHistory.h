#pragma once

// A wine's history brought in from a CSV file: CellarTracker's tasting notes, consumed bottles and
// purchases, the ratings and reviews in Vivino's list, and the journal's own tastings and bottles
// exports. Each row becomes a tasting or a bottle movement of a wine the journal already holds, under
// a key made from where it came from, so that importing the same file again adds nothing.

#include "store/WineCsv.h"
#include "store/WineHistory.h"
#include "store/WineImport.h"
#include "store/WineImportServices.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FbAttachment;
class FbTransaction;
class FbStatement;
class TWineCls;
class TWineHistoryWriter;

/// An export whose rows are a wine's history rather than wines.
struct THistoryFormat;

/// The history export `header` is; nullptr when it is none (a list of wines, or no export at all).
const THistoryFormat* RecogniseHistory(const std::vector<TCsvField>& header);
/// As the import summary names it: "CellarTracker tasting notes", "journal tastings", ...
const char* HistoryFormatName(const THistoryFormat& format);
/// The service whose export it is, for the order of its dates and its names of columns; nullptr
/// for the journal's own files (dates YYYY-MM-DD, bytes as they are).
const TForeignFormat* HistoryService(const THistoryFormat& format);
/// What Vivino's list of wines holds of the user's own tasting: the date scanned, the rating, the
/// review and where.
const THistoryFormat& VivinoTastings();

/// Writes the tastings and movements of one import inside its transaction: each under its key,
/// skipped when the journal already holds it; counted in the summary. Finish then shows each touched
/// wine's latest tasting and purchase in WINES and keeps its bottles on hand as they were (the
/// difference to the movements' sum one "Counted" movement, recounted by each later import).
class THistoryWriter {
public:
    THistoryWriter(FbAttachment& att, FbTransaction& tra, TImportSummary& summary);
    ~THistoryWriter();

    /// False when a tasting of that key is there already (Key empty: NameGuid of Origin).
    bool AddTasting(TTasting tasting);
    bool AddMovement(TMovement movement);
    void Finish();
    /// The wine `id` was made by this import from the row its next tasting comes from: the sheet
    /// WINES shows is that tasting, not an earlier one to keep.
    void SheetIsItsOwn(const std::string& id) { m_tasted.insert(id); }

    TImportSummary& Summary() { return m_summary; }
    /// `key` made unique within the file: the same row written twice (two bottles alike) stays two.
    std::string Seen(const std::string& key) { return key + '\x1E' + std::to_string(m_seen[key]++); }

private:
    bool Exists(std::unique_ptr<FbStatement>& select, TWineTable table, const std::string& key);
    /// The row of WINES of that ID (the first of identical wines); none when there is none.
    std::optional<TWineCls> Wine(const std::string& id);
    void ShowLatest(std::unique_ptr<FbStatement>& update, TWineTable table, const std::string& id);
    void Rebalance(const std::string& id);

    FbAttachment& m_att;
    FbTransaction& m_tra;
    TImportSummary& m_summary;
    std::unique_ptr<TWineHistoryWriter> m_writer;
    std::unique_ptr<FbStatement> m_tastingKey, m_movementKey, m_selectWine, m_showTasting, m_showPurchase;
    std::set<std::string> m_tasted, m_moved; ///< the wines that gained a tasting, a movement
    std::map<std::string, int> m_seen;
    std::map<std::string, TTasting> m_sheets;    ///< the sheets WINES showed, to keep as first tastings
    std::map<std::string, TMovement> m_openings; ///< the purchases WINES showed, to keep as first movements
};

/// One history file as the import decoded it.
struct THistoryFile {
    std::string Path;
    std::string_view Text;
    char Delimiter = ',';
    std::vector<TCsvField> Header;
    const TServiceDates* Dates = nullptr; ///< of a service's file
    TImportProgress Progress;
};

/// Maps one record of `format` to a tasting or movement of the wine `wineId` (Key empty, Origin
/// set) and hands it to `writer`; false when the record holds nothing to keep. Raises EImportError
/// for a value the journal cannot take.
bool AddHistoryRecord(THistoryWriter& writer, const THistoryFormat& format, const THistoryFile& file,
                      const std::vector<TCsvField>& fields, size_t line, const std::string& wineId);

/// Imports every record of a history file: each of a wine the journal holds becomes a tasting or a
/// movement; one of a wine it does not hold is skipped and counted. Raises as ImportWines does.
void ImportHistory(FbAttachment& att, FbTransaction& tra, const THistoryFormat& format,
                   const THistoryFile& file, TImportSummary& summary);
