#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FbAttachment;

/// A wine as the tests put it into WINES; an empty text or a missing date is stored as NULL.
struct SeedWine {
    std::string ID;
    std::string Wine;
    std::string Colour;
    std::string Vineyard;
    std::string Region;
    std::string Supplier;
    std::string Grape;
    std::string Price;
    std::string Notes;
    std::optional<int> Purchased; ///< days since 30 December 1899
    std::optional<int> TasteDate;
    std::string Image;
};

/// One row read back: column name -> value (dates as their day number), nullopt for NULL.
using DbRow = std::map<std::string, std::optional<std::string>>;

/// A database file made for a test, with its own attachment: the "other connection" that fills
/// the table and checks what the data module wrote. Every call runs in a transaction of its own,
/// so it sees everything committed before it.
class WineDbFile {
public:
    using Columns = std::vector<std::pair<std::string, std::string>>; ///< name, SQL type

    /// The 25 columns of WINES as the program expects them, all nullable.
    static Columns WinesColumns();

    /// Creates the file with a table WINES of `columns` (none: no table at all).
    explicit WineDbFile(const std::string& path, const Columns& columns = WinesColumns());
    ~WineDbFile();
    WineDbFile(const WineDbFile&) = delete;
    WineDbFile& operator=(const WineDbFile&) = delete;

    const std::string& Path() const { return m_path; }

    void Insert(const SeedWine& wine);
    /// Runs a statement without parameters and commits it.
    void Execute(const std::string& sql);
    /// Every row whose ID is `id`.
    std::vector<DbRow> RowsWithId(const std::string& id);
    int RowCount();

private:
    std::vector<DbRow> Select(const std::string& sql, const std::string* id);

    std::string m_path;
    std::unique_ptr<FbAttachment> m_attachment;
};
