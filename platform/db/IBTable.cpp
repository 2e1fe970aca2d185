#include "platform/db/IBTable.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"

#include <string>

TIBTable::TIBTable() = default;
TIBTable::~TIBTable() = default;

void TIBTable::SetActive(bool value) {
    if (value == m_active)
        return;
    if (!value) {
        m_active = false;
        m_columns.clear();
        m_where.reset();
        return;
    }
    if (!Database || !Database->Connected())
        throw EIBError(Name + ": Database not connected");
    if (!Transaction)
        throw EIBError(Name + ": Transaction not assigned");
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    // Preparing the query proves the table is there and gives its columns.
    FbStatement stmt(Database->Attachment(), Transaction->Handle(),
                     "SELECT * FROM " + QuoteIdentifier(TableName));
    auto cursor = stmt.Open(Transaction->Handle());
    m_columns = cursor->Columns();
    m_active = true;
}

std::string TIBTable::SelectSql() const {
    if (JoinedColumns.empty())
        return "SELECT * FROM " + QuoteIdentifier(TableName);
    std::string sql = "SELECT T.*";
    for (const TJoinedColumn& c : JoinedColumns)
        sql += ", CAST(" + (JoinTable.empty() ? std::string("NULL") : "J." + QuoteIdentifier(c.Name)) +
               " AS VARCHAR(" + std::to_string(c.Length) + ")) AS " + QuoteIdentifier(c.Name);
    sql += " FROM " + QuoteIdentifier(TableName) + " T";
    if (!JoinTable.empty())
        sql += " LEFT JOIN " + QuoteIdentifier(JoinTable) + " J ON J." + QuoteIdentifier(JoinKey) + " = T." +
               QuoteIdentifier(JoinKey);
    return sql;
}

void TIBTable::Ready() {
    if (!m_active)
        SetActive(true);
    if (!Database->Connected())
        throw EIBError(Name + ": Database not connected");
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    if (m_where && m_whereGeneration != Database->Generation())
        m_where.reset();
}

void TIBTable::ReadAll(TPacketSink& sink) {
    Ready();
    FbStatement stmt(Database->Attachment(), Transaction->Handle(), SelectSql());
    auto cursor = stmt.Open(Transaction->Handle());
    sink.Columns(cursor->Columns());
    while (cursor->Fetch())
        sink.Row(cursor->Values().data());
}

int64_t TIBTable::RecordCount() {
    Ready();
    // The cursor hands over texts and dates only; the count comes as text.
    FbStatement stmt(Database->Attachment(), Transaction->Handle(),
                     "SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM " + QuoteIdentifier(TableName));
    auto cursor = stmt.Open(Transaction->Handle());
    if (!cursor->Fetch() || cursor->Values().empty() || cursor->Values()[0].IsNull)
        throw EIBError(Name + ": The table gave no row count");
    return std::stoll(std::string(cursor->Values()[0].Text));
}

void TIBTable::ReadWhere(const std::string& keyColumn, const std::string& value, TPacketSink& sink) {
    Ready();
    if (!m_where || m_whereColumn != keyColumn) {
        m_where.reset();
        // Compared as the column itself, so that the engine finds the rows through its index.
        const std::string column = (JoinedColumns.empty() ? "" : "T.") + QuoteIdentifier(keyColumn);
        m_where = std::make_unique<FbStatement>(Database->Attachment(), Transaction->Handle(),
                                                SelectSql() + " WHERE " + column + " = ?");
        m_whereColumn = keyColumn;
        m_whereGeneration = Database->Generation();
    }
    m_where->SetText(0, value);
    auto cursor = m_where->Open(Transaction->Handle());
    sink.Columns(cursor->Columns());
    while (cursor->Fetch())
        sink.Row(cursor->Values().data());
}
