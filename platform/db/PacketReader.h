#pragma once

#include "platform/db/Fields.h"
#include "platform/db/Packet.h"
#include "platform/db/RowTable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A field's kind of column.
TColumnKind ColumnKindOf(TFieldType type);

/// Reads a provider's packet into a row table: binds the fields to the packet's columns by name
/// (ignoring case) and kind, then encodes every row, pad blanks of text columns dropped.
class TPacketReader final : public TPacketSink {
public:
    /// `fail` raises with a message; it must not return.
    TPacketReader(const std::vector<std::unique_ptr<TField>>& fields, TRowTable& rows,
                  std::function<void(const std::string&)> fail)
        : m_fields(fields), m_rows(rows), m_fail(std::move(fail)) {}

    void Columns(const std::vector<TColumnInfo>& columns) override;
    void Row(const TColumnValue* values) override;
    /// The columns were given (a packet without them binds to no columns at all).
    bool Bound() const { return m_bound; }
    /// Hears of each row stored, by its slot, while its bytes are still at hand.
    std::function<void(int32_t slot)> RowAdded;

private:
    const std::vector<std::unique_ptr<TField>>& m_fields;
    TRowTable& m_rows;
    std::function<void(const std::string&)> m_fail;
    std::vector<int> m_columnOf; ///< per field, its column in the packet (-1: none, an optional field)
    std::vector<bool> m_dropBlanks;
    bool m_bound = false;
};
