#include "bench/Floors.h"

#include "bench/Stopwatch.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"

#include <memory>

TFetchFloor FetchEveryRow(const std::string& databasePath) {
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    TFetchFloor floor;
    TStopwatch clock;
    std::unique_ptr<FbAttachment> att = FbAttachment::Attach(client, databasePath, "SYSDBA", "");
    {
        FbTransaction tra(*att);
        FbStatement select(*att, tra, "SELECT * FROM " + QuoteIdentifier("WINES"));
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        const std::vector<TColumnInfo>& columns = cursor->Columns();
        size_t bytes = 0;
        while (cursor->Fetch()) {
            ++floor.Rows;
            const std::vector<TColumnValue>& values = cursor->Values();
            for (size_t i = 0; i < values.size(); ++i) {
                if (values[i].IsNull)
                    continue;
                bytes += columns[i].Kind == TColumnKind::ckDate ? sizeof(int32_t) : values[i].Text.size();
            }
        }
        floor.Seconds = clock.Seconds();
        floor.ValueBytes = static_cast<double>(bytes);
    }
    att->Detach();
    return floor;
}

bool AnyTextContains(const std::vector<std::string>& texts, const std::string& needle) {
    if (needle.empty())
        return false;
    const std::string folded = LowerCaseAscii(needle);
    std::string buffer;
    for (const std::string& text : texts) {
        buffer.assign(text);
        LowerCaseAsciiInPlace(buffer);
        if (buffer.find(folded) != std::string::npos)
            return true;
    }
    return false;
}

void RowsOfColour(const std::vector<std::string>& colours, const std::string& colour,
                  std::vector<int32_t>& rows) {
    rows.clear();
    for (size_t i = 0; i < colours.size(); ++i)
        if (colour.empty() || colours[i] == colour)
            rows.push_back(static_cast<int32_t>(i));
}
