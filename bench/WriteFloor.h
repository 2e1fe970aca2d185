#pragma once

#include "bench/PlainFirebird.h"
#include "platform/db/Packet.h"
#include "store/WineHistory.h"
#include "tools/WineGenerator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TWineCls;

/// The floor of saving one wine: the single statement the journal's provider writes for the
/// change (every column for an insert, the changed ones for an update, every comparable column in
/// the WHERE), run with parameters and followed by a commit retaining, straight through the
/// Firebird client, on a journal with an index on ID (the best the database can do with the
/// same statement). Making the statement ready (its text, its values, the prepared statement,
/// kept per text) is apart from running it, so that only the database's work is timed.
class TWriteFloor {
public:
    /// Attaches to `databasePath`, which must have the index (see plain::EnsureIdIndex).
    explicit TWriteFloor(const std::string& databasePath);
    /// The same in an attachment of the caller's, which must outlive the floor, its transaction
    /// isolated as `isolation` says.
    explicit TWriteFloor(plain::TAttachment& att, plain::TIsolation isolation = plain::TIsolation::Snapshot);
    ~TWriteFloor();
    TWriteFloor(const TWriteFloor&) = delete;
    TWriteFloor& operator=(const TWriteFloor&) = delete;

    void PrepareInsert(const TWineCls& wine);
    /// The change of the row holding `before` into `after`.
    void PrepareUpdate(const TWineCls& before, const TWineCls& after);
    void PrepareDelete(const TWineCls& wine);
    /// After the statement made ready last, the wine's cellar row written (its values, or deleted
    /// when `remove`) before the commit: the plain work of a save that carries the cellar.
    void PrepareCellar(const TWineCls& wine, bool remove);
    /// After those, a row the change adds to the wine's history (given its key and ENTERED): a plain
    /// INSERT of every column in its own type.
    void PrepareMovement(const TMovement& movement);
    void PrepareTasting(const TTasting& tasting);
    /// After those, the deletion of the wine's history rows, found through their index on its ID.
    void PrepareHistoryDelete(const std::string& wineId);
    /// After those, the query (or selectable block) `sql` with `params`, whose texts the caller
    /// keeps until the run, its rows handed to `row`.
    void PrepareQuery(const std::string& sql, std::vector<plain::TParam> params,
                      std::function<void(const std::vector<plain::TValue>&)> row);
    /// The transaction the statements run in, for a query the caller runs beside them.
    plain::TTransaction& Transaction() { return m_tra; }
    /// Binds the values (writing the BLOBs), runs the statement made ready last and those that go
    /// after it, and commits retaining; the number of rows the first touched.
    uint64_t Run();

private:
    using TRow = std::vector<TWineValue>;
    void AddWhere(std::string& text, const TRow& old);
    plain::TCommand* Prepared(const std::string& text);
    /// Makes `text` the statement that runs first, with none after it.
    void Prepare(const std::string& text);

    std::unique_ptr<plain::TAttachment> m_own;
    plain::TAttachment& m_att;
    plain::TTransaction m_tra;
    std::map<std::string, std::unique_ptr<plain::TCommand>> m_prepared;
    TRow m_old;
    TRow m_new;
    std::vector<plain::TParam> m_params;
    plain::TCommand* m_statement = nullptr;
    std::vector<std::string> m_cellarValues;
    // The values the statements after the first send; each kept where it is until the next Prepare.
    std::vector<std::unique_ptr<TTasting>> m_tastings;
    std::vector<std::unique_ptr<TMovement>> m_movements;
    std::vector<std::unique_ptr<std::string>> m_wineIds;
    /// The statements that run after the first, with their values.
    std::vector<std::pair<plain::TCommand*, std::vector<plain::TParam>>> m_after;
    struct TAfterQuery {
        plain::TQuery* Query;
        std::vector<plain::TParam> Params;
        std::function<void(const std::vector<plain::TValue>&)> Row;
    };
    /// The queries that run after those.
    std::vector<TAfterQuery> m_afterQueries;
    std::map<std::string, std::unique_ptr<plain::TQuery>> m_preparedQueries;
};

/// Position of `column` among the columns of WINES; raises for a name it does not have.
size_t WinesColumnIndex(std::string_view column);

/// The values of WINES, in table order, that the journal stores for `wine`: texts trimmed and cut
/// to their column, an empty text or a zero date NULL, the columns the wine does not carry NULL.
std::vector<TWineValue> StoredValues(const TWineCls& wine);
