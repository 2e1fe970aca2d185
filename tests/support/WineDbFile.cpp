#include "WineDbFile.h"

#include "DbQuery.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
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
    FbTransaction tra(*m_attachment);
    {
        FbStatement st(*m_attachment, tra,
                       "INSERT INTO WINES (ID, WINE, COLOUR, VINEYARD, REGION, SUPPLIER, GRAPE, PRICE, "
                       "NOTES, PURCHASED, TASTEDATE, IMAGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const std::string* texts[] = {&wine.ID,     &wine.Wine,     &wine.Colour, &wine.Vineyard,
                                      &wine.Region, &wine.Supplier, &wine.Grape,  &wine.Price};
        int index = 0;
        for (const std::string* text : texts) {
            if (text->empty())
                st.SetNull(index++);
            else
                st.SetText(index++, *text);
        }
        if (wine.Notes.empty())
            st.SetNull(index++);
        else
            st.SetBlob(index++, tra, wine.Notes);
        for (const std::optional<int>& date : {wine.Purchased, wine.TasteDate}) {
            if (date)
                st.SetDate(index++, *date);
            else
                st.SetNull(index++);
        }
        if (wine.Image.empty())
            st.SetNull(index);
        else
            st.SetText(index, wine.Image);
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
