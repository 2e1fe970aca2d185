#pragma once

// A move in one file and a folder: the journal's CSV export with its wines' pictures written into
// a folder beside it, a column per picture role naming each wine's file there, and its import
// bringing them back.

#include "store/WinePictures.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class FbAttachment;
class FbTransaction;

/// Whether `name` (any case, blanks around it ignored) is the column of a picture role
/// (TPictureRole::CsvColumn): the import reads it for the pictures, never as a wine's value.
bool IsCsvPictureColumn(std::string_view name);

/// The picture columns of one CSV export: the pictures written into their folder first, then the
/// names of each wine's files as its row's last fields.
class TCsvPictureColumns {
public:
    /// Writes every wine's kept pictures into `dir` (ExportPictures); raises as it does.
    TCsvPictureColumns(FbAttachment& att, FbTransaction& tra, const std::string& dir);
    /// ",PICTURE,BACK_PICTURE": one column per role, after the journal's.
    void AppendHeader(std::string& out) const;
    /// The file names of the wine `id` in the roles' columns, each after a comma; empty for none.
    void AppendRow(std::string& out, std::string_view id) const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> m_files; ///< per wine ID, per role
};

/// Keeps, for each row of the journal's CSV export at `csvFile` whose wine (by ID) the journal
/// holds, the files its picture columns name in `dir`, in `tra`. A file missing or refused is
/// counted so and changes nothing. Raises Exception when the file cannot be read or has no ID
/// column, and the database's errors as they come.
TPictureCopySummary ImportCsvPictures(FbAttachment& att, FbTransaction& tra, const std::string& csvFile,
                                      const std::string& dir);
