#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// The shape of one column as the provider reads it.
enum class TColumnKind { ckText, ckDate, ckTextBlob, ckOther };

struct TColumnInfo {
    std::string Name; ///< column name as the database spells it (e.g. "WINE")
    TColumnKind Kind = TColumnKind::ckOther;
    int Length = 0; ///< byte width of a text column
};

/// One value travelling between the provider and the cache. Text is valid only during the call
/// that hands it over; trailing pad blanks of fixed-width columns are already removed.
struct TColumnValue {
    bool IsNull = true;
    std::string_view Text; ///< ckText, ckTextBlob; a binary BLOB's bytes
    int Days = 0;          ///< ckDate: whole days since 30 December 1899
};

/// Receives the rows of a packet, one call per row, values in column order.
class TPacketSink {
public:
    virtual ~TPacketSink() = default;
    /// Called once before the rows; may raise to refuse the packet.
    virtual void Columns(const std::vector<TColumnInfo>& columns) = 0;
    virtual void Row(const TColumnValue* values) = 0;
};

/// Provider flags of a field: which statements it takes part in.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

/// A field of the cache as the provider needs it to write SQL.
struct TDeltaField {
    std::string Column; ///< column name, unquoted
    TColumnKind Kind = TColumnKind::ckText;
    TProviderFlags Flags = pfInUpdate | pfInWhere;
    /// Fields of one group (not 0) are written together: a change of one writes them all, so the
    /// changes of a group share one statement.
    unsigned WriteGroup = 0;
};

/// One change of the change log: old values (modify, delete) and new values (modify, insert),
/// one per delta field.
struct TDeltaRecord {
    TUpdateKind Kind = TUpdateKind::ukModify;
    std::vector<TColumnValue> OldValues;
    std::vector<TColumnValue> NewValues;
};

/// Outcome of one change of an apply.
struct TApplyResult {
    bool Applied = false;
    std::string Message; ///< why the database refused it
    /// Refused because another transaction changed the row first: its old values found no row, or
    /// the engine's update conflict. The caller may read the row again and retry.
    bool Conflict = false;
};

/// What a client dataset needs of its provider. The cache's own tests feed it rows directly.
class IRecordProvider {
public:
    virtual ~IRecordProvider() = default;
    /// Reads every row into `sink` (one packet).
    virtual void GetRecords(TPacketSink& sink) = 0;
    /// Writes the changes in order; a change the database refuses is undone there and reported in
    /// its result, never half-applied. Raises only when the apply as a whole fails.
    virtual std::vector<TApplyResult> ApplyDelta(const std::vector<TDeltaField>& fields,
                                                 const std::vector<TDeltaRecord>& delta) = 0;
    /// Reads the rows whose column `keyColumn` equals `value` into `sink`, as GetRecords reads them
    /// (same columns, same packet); raises when the provider cannot read by key.
    virtual void GetRecordsWhere(const std::string& keyColumn, const std::string& value, TPacketSink& sink) {
        (void)keyColumn, (void)value, (void)sink;
        throw std::runtime_error("This provider cannot read rows by key.");
    }
};
