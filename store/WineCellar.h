#pragma once

// The cellar beside the journal: a wine's bottles, their place and drinking window live in the
// table CELLAR, one row per wine ID, written with the wine's own change to WINES.

#include "platform/db/Packet.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FbAttachment;
class FbStatement;
class FbTransaction;

/// Writes the cellar row that belongs with one change of WINES, inside that change's savepoint
/// (TDataSetProvider::AfterChange): a wine given cellar values gets its row, one given none loses
/// it, and a deleted wine takes its row along unless an identical wine (same ID) still holds it.
/// Raises when the database refuses, which refuses the wine's change too.
class TCellarWriter {
public:
    /// Statements are made afresh for each attachment; `mayHoldRows` false when CELLAR is empty.
    void Reset(FbAttachment* att, bool mayHoldRows = true);
    /// True when it wrote the row (added or changed it).
    bool Write(const std::vector<TDeltaField>& fields, const TDeltaRecord& change, FbTransaction& tra);
    /// Sets the cellar's count of `wineId` to the sum of its movements, when it has any, in one
    /// statement: on a shared journal a count read before another's save committed may be behind,
    /// and this way no save undoes another's bottles. Locks the row as a write does.
    void SettleBottles(std::string_view wineId, FbTransaction& tra);
    /// The same for the wine of `change` (after a Write of it).
    void SettleBottles(const TDeltaRecord& change, FbTransaction& tra);

private:
    /// The statement, made from `sql()` the first time: a save spends nothing on its text.
    FbStatement& Statement(std::unique_ptr<FbStatement>& statement, FbTransaction& tra, std::string (*sql)());

    FbAttachment* m_att = nullptr;
    bool m_mayHoldRows = true;
    std::vector<std::string> m_fieldNames; ///< of the fields the places below were found in
    size_t m_id = 0;
    std::vector<size_t> m_cellar; ///< the delta's field of each of CELLAR's columns
    std::unique_ptr<FbStatement> m_upsert, m_delete, m_deleteUnshared, m_settle;
};

/// The cellar's years as the grid shows them: "2024–2030", "2024–", "–2030", or empty.
std::string DrinkWindowText(std::string_view from, std::string_view to);
