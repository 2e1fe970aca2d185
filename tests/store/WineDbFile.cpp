#include "tests/store/WineDbFile.h"

#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"

namespace {
FbClient& Client() {
    return FbClient::Load(TIBDatabase::ClientLibraryName());
}
} // namespace

WineDbFile::Columns WineDbFile::WinesColumns() {
    return {{"ID", "CHAR(38)"},          {"WINE", "CHAR(200)"},        {"VINEYARD", "CHAR(100)"},
            {"REGION", "CHAR(30)"},      {"COLOUR", "CHAR(10)"},       {"PURCHASED", "DATE"},
            {"PRICE", "CHAR(20)"},       {"VINTAGE", "CHAR(4)"},       {"SUPPLIER", "CHAR(30)"},
            {"RATING", "CHAR(3)"},       {"GRAPE", "CHAR(30)"},        {"NOTES", "BLOB SUB_TYPE TEXT"},
            {"TASTEDATE", "DATE"},       {"IMAGE", "CHAR(200)"},       {"COUNTRY", "CHAR(20)"},
            {"APPEARANCE", "CHAR(200)"}, {"NOSE", "CHAR(200)"},        {"PALATE", "CHAR(200)"},
            {"FOOD", "CHAR(200)"},       {"CONCLUSION", "CHAR(200)"},  {"QUALITY", "CHAR(10)"},
            {"CUSTOM1", "CHAR(50)"},     {"CUSTOM2", "CHAR(50)"},      {"CUSTOM3", "CHAR(50)"},
            {"CUSTOMMEMO", "BLOB SUB_TYPE TEXT"}};
}

WineDbFile::WineDbFile(const std::string& path, const Columns& columns)
    : m_path(path), m_attachment(FbAttachment::Create(Client(), path, "SYSDBA", "")) {
    if (columns.empty())
        return;
    std::string sql = "CREATE TABLE WINES (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i].first + " " + columns[i].second;
    sql += ")";
    Execute(sql);
}

WineDbFile::~WineDbFile() {
    try {
        m_attachment->Detach();
    } catch (...) {
        // the attachment's destructor releases what is left
    }
}

void WineDbFile::Insert(const SeedWine& wine) {
    FbTransaction tra(*m_attachment);
    {
        FbStatement st(*m_attachment, tra,
                       "INSERT INTO WINES (ID, WINE, COLOUR, VINEYARD, REGION, SUPPLIER, GRAPE, PRICE, "
                       "NOTES, PURCHASED, TASTEDATE, IMAGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const std::string* texts[] = {&wine.ID,       &wine.Wine,  &wine.Colour, &wine.Vineyard,
                                      &wine.Region,   &wine.Supplier, &wine.Grape, &wine.Price};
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
