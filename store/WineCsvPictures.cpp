#include "store/WineCsvPictures.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbClient.h"
#include "store/WineCsv.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

bool IsCsvPictureColumn(std::string_view name) {
    const std::string trimmed = TrimmedText(name);
    for (const TPictureRole& role : PictureRoles())
        if (SameText(trimmed, role.CsvColumn))
            return true;
    return false;
}

TCsvPictureColumns::TCsvPictureColumns(FbAttachment& att, FbTransaction& tra, const std::string& dir) {
    for (const TExportedPicture& p : ExportPictures(att, tra, dir)) {
        std::vector<std::string>& files = m_files[p.WineID];
        files.resize(PictureRoles().size());
        files[static_cast<size_t>(FindPictureRole(p.Role) - PictureRoles().data())] = p.FileName;
    }
}

void TCsvPictureColumns::AppendHeader(std::string& out) const {
    for (const TPictureRole& role : PictureRoles()) {
        out += ',';
        AppendCsvField(out, role.CsvColumn);
    }
}

void TCsvPictureColumns::AppendRow(std::string& out, std::string_view id) const {
    const auto files = m_files.find(TrimmedText(id));
    for (size_t i = 0; i < PictureRoles().size(); ++i) {
        out += ',';
        // No picture is no value, as the export writes a NULL.
        if (files != m_files.end() && !files->second[i].empty())
            AppendCsvField(out, files->second[i]);
    }
}

TPictureCopySummary ImportCsvPictures(FbAttachment& att, FbTransaction& tra, const std::string& csvFile,
                                      const std::string& dir) {
    std::ifstream in(csvFile, std::ios::binary);
    std::ostringstream read;
    if (in)
        read << in.rdbuf();
    if (!in || in.bad())
        throw Exception("cannot read " + csvFile + ": " + std::strerror(errno));
    std::string text = std::move(read).str();
    DecodeByteOrderMark(text);
    TCsvReader reader(text, DetectCsvDelimiter(text));
    std::vector<TCsvField> fields;
    if (!reader.Next(fields))
        throw Exception(csvFile + " is empty");
    size_t idColumn = fields.size();
    std::vector<std::pair<size_t, const TPictureRole*>> pictureColumns;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string name = TrimmedText(fields[i].Text);
        if (SameText(name, "ID") && idColumn == fields.size())
            idColumn = i;
        for (const TPictureRole& role : PictureRoles())
            if (SameText(name, role.CsvColumn))
                pictureColumns.emplace_back(i, &role);
    }
    if (idColumn == fields.size())
        throw Exception(csvFile + " has no ID column: it is no export of the journal's");

    std::set<std::string, std::less<>> held;
    {
        FbStatement select(att, tra, "SELECT " + QuoteIdentifier("ID") + " FROM " + QuoteIdentifier("WINES"));
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        while (cursor->Fetch())
            if (!cursor->Values()[0].IsNull)
                held.insert(TrimmedText(cursor->Values()[0].Text));
    }
    TPictureCopySummary summary;
    TPictureStore store(att, tra);
    while (reader.Next(fields)) {
        if (idColumn >= fields.size() || !held.count(TrimmedText(fields[idColumn].Text)))
            continue;
        const std::string id = TrimmedText(fields[idColumn].Text);
        for (const auto& [column, role] : pictureColumns) {
            const std::string name =
                column < fields.size() ? TrimmedText(fields[column].Text) : std::string();
            if (name.empty())
                continue;
            const std::string path = (std::filesystem::path(dir) / name).string();
            TKeepResult kept;
            // The column names a file in the folder, never one elsewhere.
            if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
                kept.Outcome = TKeepOutcome::koRefused;
                kept.Message = name + ": not a file name within " + dir;
            } else {
                kept = store.KeepFile(id, role->Role, path);
            }
            summary.Add(kept, path);
        }
    }
    return summary;
}
