#include "bench/WriteFloor.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "store/WineCls.h"
#include "store/WineFields.h"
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
    const std::vector<const TWineField*> fields = TableFields(TWineTable::twWines);
    std::vector<TWineValue> row(columns.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const TWineField& field = *fields[i];
        TWineValue& v = row[i];
        if (field.Date) {
            v.IsNull = wine.*field.Date == 0;
            v.Days = static_cast<int>(DateOf(wine.*field.Date));
        } else if (field.Text) {
            std::string stored = Trim(wine.*field.Text);
            if (columns[i].Kind == TColumnKind::ckText)
                stored = Trim(CutToBytes(stored, static_cast<size_t>(columns[i].Length)));
            v.IsNull = stored.empty();
            v.Text = std::move(stored);
        }
    }
    return row;
}

TWriteFloor::TWriteFloor(const std::string& databasePath)
    : m_own(std::make_unique<plain::TAttachment>(databasePath)), m_att(*m_own), m_tra(m_att) {}

TWriteFloor::TWriteFloor(plain::TAttachment& att, plain::TIsolation isolation)
    : m_att(att), m_tra(m_att, isolation) {}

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

plain::TCommand* TWriteFloor::Prepared(const std::string& text) {
    std::unique_ptr<plain::TCommand>& statement = m_prepared[text];
    if (!statement)
        statement = std::make_unique<plain::TCommand>(m_att, m_tra, text);
    return statement.get();
}

void TWriteFloor::Prepare(const std::string& text) {
    m_statement = Prepared(text);
    m_after.clear();
    m_afterQueries.clear();
    m_tastings.clear();
    m_movements.clear();
    m_wineIds.clear();
}

void TWriteFloor::PrepareCellar(const TWineCls& wine, bool remove) {
    m_cellarValues = {Trim(wine.ID)};
    plain::TCommand* statement = nullptr;
    if (remove) {
        statement = Prepared("DELETE FROM " + Quoted(kCellarTable) + " WHERE " + Quoted("ID") + " = ?");
    } else {
        for (const TWineField* field : TableFields(TWineTable::twCellar))
            m_cellarValues.push_back(Trim(wine.*field->Text));
        statement = Prepared(UpsertCellarSql());
    }
    std::vector<plain::TParam> params;
    for (const std::string& value : m_cellarValues) {
        plain::TParam p;
        p.IsNull = value.empty();
        p.Text = value;
        params.push_back(p);
    }
    m_after.emplace_back(statement, std::move(params));
}

namespace {
// The plain INSERT of a row of the owned table that holds `table`'s fields: its key, then its
// fields in table order, each value in the column's own type.
std::string InsertRowSql(TWineTable table) {
    const TOwnedTable& owned = OwnedTable(table);
    std::string names = Quoted(owned.Key), marks = "?";
    for (const TWineField* field : TableFields(table)) {
        names += ", " + Quoted(field->ColumnName());
        marks += ", ?";
    }
    return "INSERT INTO " + Quoted(owned.Name) + " (" + names + ") VALUES (" + marks + ")";
}

plain::TParam TextParam(const std::string& text) {
    plain::TParam p;
    p.IsNull = text.empty();
    p.Text = text;
    return p;
}

plain::TParam DateParam(TDateTime date) {
    plain::TParam p;
    p.IsNull = date == 0;
    p.IscDate = static_cast<int>(DateOf(date)) + kIscDateOfDateTimeZero;
    return p;
}

plain::TParam NumberParam(int64_t number) {
    plain::TParam p;
    p.IsNull = false;
    p.Int = number;
    return p;
}
} // namespace

void TWriteFloor::PrepareMovement(const TMovement& movement) {
    m_movements.push_back(std::make_unique<TMovement>(movement));
    const TMovement& m = *m_movements.back();
    std::vector<plain::TParam> params = {TextParam(m.Key)};
    for (const TWineField* f : TableFields(TWineTable::twCellarLog))
        params.push_back(f->MovementText    ? TextParam(m.*f->MovementText)
                         : f->MovementDate  ? DateParam(m.*f->MovementDate)
                         : f->MovementCount ? NumberParam(m.*f->MovementCount)
                                            : NumberParam(m.*f->MovementNumber));
    m_after.emplace_back(Prepared(InsertRowSql(TWineTable::twCellarLog)), std::move(params));
}

void TWriteFloor::PrepareTasting(const TTasting& tasting) {
    m_tastings.push_back(std::make_unique<TTasting>(tasting));
    const TTasting& t = *m_tastings.back();
    std::vector<plain::TParam> params = {TextParam(t.Key)};
    for (const TWineField* f : TableFields(TWineTable::twTastings))
        params.push_back(f->TastingText   ? TextParam(t.*f->TastingText)
                         : f->TastingDate ? DateParam(t.*f->TastingDate)
                                          : NumberParam(t.*f->TastingNumber));
    m_after.emplace_back(Prepared(InsertRowSql(TWineTable::twTastings)), std::move(params));
}

void TWriteFloor::PrepareHistoryDelete(const std::string& wineId) {
    m_wineIds.push_back(std::make_unique<std::string>(Trim(wineId)));
    for (TWineTable table : {TWineTable::twTastings, TWineTable::twCellarLog}) {
        std::string wine;
        for (const TWineField* f : TableFields(table))
            if (f->TastingText == &TTasting::WineID || f->MovementText == &TMovement::WineID)
                wine = Quoted(f->ColumnName());
        m_after.emplace_back(
            Prepared("DELETE FROM " + Quoted(OwnedTable(table).Name) + " WHERE " + wine + " = ?"),
            std::vector<plain::TParam>{TextParam(*m_wineIds.back())});
    }
}

void TWriteFloor::PrepareQuery(const std::string& sql, std::vector<plain::TParam> params,
                               std::function<void(const std::vector<plain::TValue>&)> row) {
    std::unique_ptr<plain::TQuery>& query = m_preparedQueries[sql];
    if (!query)
        query = std::make_unique<plain::TQuery>(m_att, m_tra, sql);
    m_afterQueries.push_back({query.get(), std::move(params), std::move(row)});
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
    for (auto& [statement, params] : m_after)
        statement->Run(m_tra, params);
    for (TAfterQuery& after : m_afterQueries)
        after.Query->Select(m_tra, after.Params, after.Row);
    m_tra.CommitRetaining();
    return touched;
}
