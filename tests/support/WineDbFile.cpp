#include "WineDbFile.h"

#include "DbQuery.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WineFields.h"
#include "store/WinesSchema.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}
} // namespace

std::string SeedId(int n) {
    char id[39];
    std::snprintf(id, sizeof id, "{00000000-0000-4000-8000-%012d}", n);
    return id;
}

std::string OlderCellarSql(const std::string& leftOut) {
    const TOwnedTable& cellar = OwnedTable(TWineTable::twCellar);
    std::string sql =
        std::string("CREATE TABLE ") + cellar.Name + " (" + cellar.Key + ' ' + cellar.KeyType + " NOT NULL";
    for (const TWineField* field : TableFields(TWineTable::twCellar))
        if (field->ColumnName() != leftOut)
            sql += ", " + field->ColumnName() + ' ' + field->SqlType;
    return sql + ")";
}

WineDbFile::WineDbFile(const std::string& path, const std::vector<std::string>& ddl) : m_path(path) {
    Open(ddl);
}

WineDbFile::WineDbFile(const std::vector<SeedWine>& wines, const std::vector<std::string>& ddl) {
    char tmpl[] = "/tmp/kjwinesXXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("cannot make a temporary folder");
    m_ownedDir = tmpl;
    m_path = (m_ownedDir / "Wines.fdb").string();
    try {
        Open(ddl);
        for (size_t i = 0; i < wines.size(); ++i) {
            SeedWine wine = wines[i];
            if (wine.ID.empty())
                wine.ID = SeedId(static_cast<int>(i) + 1);
            Insert(wine);
        }
    } catch (...) {
        m_attachment.reset();
        std::error_code ignored;
        fs::remove_all(m_ownedDir, ignored);
        throw;
    }
}

void WineDbFile::Open(const std::vector<std::string>& ddl) {
    m_attachment = CreateWineJournal(Client(), m_path);
    for (const std::string& sql : ddl)
        Execute(sql);
}

WineDbFile::~WineDbFile() {
    try {
        m_attachment->Detach();
    } catch (...) {
        // the attachment's destructor releases what is left
    }
    m_attachment.reset();
    if (!m_ownedDir.empty()) {
        std::error_code ignored;
        fs::remove_all(m_ownedDir, ignored);
    }
}
void WineDbFile::Insert(const SeedWine& wine) {
    const std::map<std::string, const std::string*> named = {
        {"ID", &wine.ID},         {"WINE", &wine.Wine},
        {"COLOUR", &wine.Colour}, {"VINEYARD", &wine.Vineyard},
        {"REGION", &wine.Region}, {"SUPPLIER", &wine.Supplier},
        {"GRAPE", &wine.Grape},   {"PRICE", &wine.Price},
        {"NOTES", &wine.Notes},   {"IMAGE", &wine.Image}};
    const std::map<std::string, std::optional<int>> dates = {{"PURCHASED", wine.Purchased},
                                                             {"TASTEDATE", wine.TasteDate}};
    FbTransaction tra(*m_attachment);
    {
        // Every column of the table by name, so a column the table gains is seeded through More.
        FbStatement st(*m_attachment, tra, InsertWineSql());
        const std::vector<TColumnInfo>& columns = WinesColumns();
        for (size_t i = 0; i < columns.size(); ++i) {
            const int index = static_cast<int>(i);
            const TColumnInfo& c = columns[i];
            std::optional<std::string> text;
            if (auto it = named.find(c.Name); it != named.end() && !it->second->empty())
                text = *it->second;
            else if (auto more = wine.More.find(c.Name); more != wine.More.end())
                text = more->second;
            std::optional<int> days;
            if (auto it = dates.find(c.Name); it != dates.end())
                days = it->second;
            else if (text && c.Kind == TColumnKind::ckDate)
                days = std::stoi(*text);
            if (c.Kind == TColumnKind::ckDate) {
                if (days)
                    st.SetDate(index, *days);
                else
                    st.SetNull(index);
            } else if (!text) {
                st.SetNull(index);
            } else if (c.Kind == TColumnKind::ckTextBlob) {
                st.SetBlob(index, tra, *text);
            } else {
                st.SetText(index, *text);
            }
        }
        st.Execute(tra);
    }
    tra.Commit();
}

void WineDbFile::Execute(const std::string& sql) {
    FbTransaction tra(*m_attachment);
    m_attachment->Execute(tra, sql);
    tra.Commit();
}

std::vector<DbRow> WineDbFile::RowsWithId(const std::string& id) {
    return Select("SELECT * FROM WINES WHERE ID = ?", &id);
}

int WineDbFile::RowCount() {
    return static_cast<int>(Select("SELECT * FROM WINES", nullptr).size());
}

std::vector<DbRow> WineDbFile::Select(const std::string& sql, const std::string* id) {
    std::vector<DbRow> rows;
    FbTransaction tra(*m_attachment);
    {
        FbStatement st(*m_attachment, tra, sql);
        if (id)
            st.SetText(0, *id);
        std::unique_ptr<FbCursor> cursor = st.Open(tra);
        const std::vector<TColumnInfo>& columns = cursor->Columns();
        while (cursor->Fetch()) {
            DbRow row;
            const std::vector<TColumnValue>& values = cursor->Values();
            for (size_t i = 0; i < columns.size(); ++i) {
                std::optional<std::string> value;
                if (!values[i].IsNull)
                    value = columns[i].Kind == TColumnKind::ckDate ? std::to_string(values[i].Days)
                                                                   : std::string(values[i].Text);
                row[columns[i].Name] = value;
            }
            rows.push_back(std::move(row));
        }
    }
    tra.Commit();
    return rows;
}

std::vector<std::string> WineDbFile::Query(const std::string& select) const {
    return QueryRows(m_path, select);
}
