#include "bench/WriteFloor.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "store/WineCls.h"
#include "store/WinesSchema.h"

namespace {
bool SameValue(const TWineValue& a, const TWineValue& b) {
    if (a.IsNull || b.IsNull)
        return a.IsNull == b.IsNull;
    return a.Text == b.Text && a.Days == b.Days;
}

bool Comparable(TColumnKind kind) {
    return kind == TColumnKind::ckText || kind == TColumnKind::ckDate;
}

plain::TParam Param(const TWineValue& v) {
    plain::TParam p;
    p.IsNull = v.IsNull;
    p.Text = v.Text;
    p.IscDate = v.Days + kIscDateOfDateTimeZero;
    return p;
}

std::string Quoted(const std::string& name) {
    return '"' + name + '"';
}
} // namespace

size_t WinesColumnIndex(std::string_view column) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Name == column)
            return i;
    throw Exception("WINES has no column " + std::string(column));
}

std::vector<TWineValue> StoredValues(const TWineCls& wine) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
    std::vector<TWineValue> row(columns.size());
    auto text = [&](const char* column, const std::string& value) {
        const size_t i = WinesColumnIndex(column);
        std::string stored = Trim(value);
        if (columns[i].Kind == TColumnKind::ckText)
            stored = Trim(CutToBytes(stored, static_cast<size_t>(columns[i].Length)));
        row[i].IsNull = stored.empty();
        row[i].Text = std::move(stored);
    };
    auto date = [&](const char* column, TDateTime value) {
        TWineValue& v = row[WinesColumnIndex(column)];
        v.IsNull = value == 0;
        v.Days = static_cast<int>(DateOf(value));
    };
    text("ID", wine.ID);
    text("WINE", wine.Wine);
    text("VINEYARD", wine.Vineyard);
    text("REGION", wine.Region);
    text("COLOUR", wine.Colour);
    date("PURCHASED", wine.Purchased);
    text("PRICE", wine.Price);
    text("VINTAGE", wine.Vintage);
    text("SUPPLIER", wine.Supplier);
    text("RATING", wine.Rating);
    text("GRAPE", wine.Grape);
    text("NOTES", wine.Notes);
    date("TASTEDATE", wine.TasteDate);
    text("IMAGE", wine.Image);
    return row;
}

TWriteFloor::TWriteFloor(const std::string& databasePath) : m_att(databasePath), m_tra(m_att) {}

TWriteFloor::~TWriteFloor() = default;

void TWriteFloor::AddWhere(std::string& text, const TRow& old) {
    const std::vector<TColumnInfo>& columns = WinesColumns();
    std::string where;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!Comparable(columns[i].Kind))
            continue;
        where += where.empty() ? " WHERE " : " AND ";
        where += Quoted(columns[i].Name);
        if (old[i].IsNull) {
            where += " IS NULL";
        } else {
            where += " = ?";
            m_params.push_back(Param(old[i]));
        }
    }
    text += where;
}

void TWriteFloor::Prepare(const std::string& text) {
    std::unique_ptr<plain::TCommand>& statement = m_prepared[text];
    if (!statement)
        statement = std::make_unique<plain::TCommand>(m_att, m_tra, text);
    m_statement = statement.get();
    m_cellarStatement = nullptr;
}

void TWriteFloor::PrepareCellar(const TWineCls& wine, bool remove) {
    plain::TCommand* main = m_statement;
    m_cellarValues = {Trim(wine.ID)};
    if (remove) {
        Prepare("DELETE FROM " + Quoted(kCellarTable) + " WHERE " + Quoted("ID") + " = ?");
    } else {
        for (const TWineField* field : TableFields(TWineTable::twCellar))
            m_cellarValues.push_back(Trim(wine.*field->Text));
        Prepare(UpsertCellarSql());
    }
    m_cellarParams.clear();
    for (const std::string& value : m_cellarValues) {
        plain::TParam p;
        p.IsNull = value.empty();
        p.Text = value;
        m_cellarParams.push_back(p);
    }
    m_cellarStatement = m_statement;
    m_statement = main;
}

void TWriteFloor::PrepareInsert(const TWineCls& wine) {
    m_new = StoredValues(wine);
    m_params.clear();
    const std::vector<TColumnInfo>& columns = WinesColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        m_params.push_back(Param(m_new[i]));
    Prepare(InsertWineSql());
}

void TWriteFloor::PrepareUpdate(const TWineCls& before, const TWineCls& after) {
    m_old = StoredValues(before);
    m_new = StoredValues(after);
    m_params.clear();
    const std::vector<TColumnInfo>& columns = WinesColumns();
    std::string set;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (SameValue(m_old[i], m_new[i]))
            continue;
        set += (set.empty() ? "" : ", ") + Quoted(columns[i].Name) + " = ?";
        m_params.push_back(Param(m_new[i]));
    }
    if (set.empty())
        throw Exception("an update that changes nothing writes no statement");
    std::string text = "UPDATE " + Quoted("WINES") + " SET " + set;
    AddWhere(text, m_old);
    Prepare(text);
}

void TWriteFloor::PrepareDelete(const TWineCls& wine) {
    m_old = StoredValues(wine);
    m_params.clear();
    std::string text = "DELETE FROM " + Quoted("WINES");
    AddWhere(text, m_old);
    Prepare(text);
}

uint64_t TWriteFloor::Run() {
    if (!m_statement)
        throw Exception("no statement is ready");
    const uint64_t touched = m_statement->Run(m_tra, m_params);
    if (m_cellarStatement)
        m_cellarStatement->Run(m_tra, m_cellarParams);
    m_tra.CommitRetaining();
    return touched;
}
