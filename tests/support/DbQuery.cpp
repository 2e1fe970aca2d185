#include "DbQuery.h"

#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"

std::vector<std::string> QueryRows(const std::string& path, const std::string& select) {
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA", "");
    std::vector<std::string> rows;
    {
        FbTransaction tra(*att);
        FbStatement stmt(*att, tra, select);
        auto cursor = stmt.Open(tra);
        while (cursor->Fetch()) {
            std::string row;
            const auto& values = cursor->Values();
            for (size_t i = 0; i < values.size(); ++i) {
                row += i ? "|" : "";
                if (values[i].IsNull)
                    row += "<null>";
                else if (cursor->Columns()[i].Kind == TColumnKind::ckDate)
                    row += std::to_string(values[i].Days);
                else
                    row += std::string(values[i].Text);
            }
            rows.push_back(row);
        }
        cursor.reset();
        tra.Commit();
    }
    att->Detach();
    return rows;
}
