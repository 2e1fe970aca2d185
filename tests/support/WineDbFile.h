#pragma once

// A wine journal made for a test, and the "other connection" that fills it and checks what the
// program wrote.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FbAttachment;

/// A wine as the tests put it into WINES; an empty text or a missing date is stored as NULL.
/// Every member has an initialiser, so a test names only the columns it needs (`.Wine = ...`).
struct SeedWine {
    std::string ID{};
    std::string Wine{};
    std::string Colour{};
    std::string Vineyard{};
    std::string Region{};
    std::string Supplier{};
    std::string Grape{};
    std::string Price{};
    std::string Notes{};
    std::optional<int> Purchased{}; ///< days since 30 December 1899
    std::optional<int> TasteDate{};
    std::string Image{};
    /// Any other column by its name in WINES ("COUNTRY"); a date as its day number. Stored as
    /// given, an empty text as an empty text.
    std::map<std::string, std::string> More{};
};

/// The made-up identifier of the `n`th seeded wine, in the program's GUID text form.
std::string SeedId(int n);

/// CREATE TABLE of CELLAR as an older build (or a hand) made it: every column of the field table
/// but `leftOut`, and no primary key, so no index on its key either.
std::string OlderCellarSql(const std::string& leftOut);

/// One row read back: column name -> value (dates as their day number), nullopt for NULL.
using DbRow = std::map<std::string, std::optional<std::string>>;

/// A new journal file (the program's own WINES, made by CreateWineJournal) with an attachment
/// of its own. `ddl` runs on the new file first, each statement committed on its own: a test
/// changes the table there (a constraint, a column of another type, no table at all). Every
/// call runs in a transaction of its own, so it sees everything committed before it.
class WineDbFile {
public:
    /// The journal at `path`, in a folder the caller owns; the file stays when the object ends.
    explicit WineDbFile(const std::string& path, const std::vector<std::string>& ddl = {});
    /// The journal "Wines.fdb" in a temporary folder of its own, removed with the object,
    /// holding `wines`; a wine without an ID gets SeedId of its place in the list (from 1).
    explicit WineDbFile(const std::vector<SeedWine>& wines, const std::vector<std::string>& ddl = {});
    ~WineDbFile();
    WineDbFile(const WineDbFile&) = delete;
    WineDbFile& operator=(const WineDbFile&) = delete;

    const std::string& Path() const { return m_path; }
    /// The folder holding the file.
    std::filesystem::path Dir() const { return std::filesystem::path(m_path).parent_path(); }

    /// Stores the wine as it is given (an empty ID too, as NULL).
    void Insert(const SeedWine& wine);
    /// Runs a statement without parameters and commits it.
    void Execute(const std::string& sql);
    /// Every row whose ID is `id`.
    std::vector<DbRow> RowsWithId(const std::string& id);
    int RowCount();
    /// Rows of `select`, values joined by "|", NULL as "<null>", trailing pad blanks removed.
    std::vector<std::string> Query(const std::string& select) const;

private:
    void Open(const std::vector<std::string>& ddl);
    std::vector<DbRow> Select(const std::string& sql, const std::string* id);

    std::filesystem::path m_ownedDir;
    std::string m_path;
    std::unique_ptr<FbAttachment> m_attachment;
};
