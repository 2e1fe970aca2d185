#pragma once

// Label pictures kept in the journal: a picture's bytes once in PICTURES under the SHA-256 of the
// bytes, however many wines show it, and WINE_PICTURES linking a wine to a picture in a role (the
// front or the back label) with the file it was taken from. Everything here runs in the caller's
// transaction, which makes it durable with the wine's own change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class FbAttachment;
class FbStatement;
class FbTransaction;
struct TOwnedTable;

inline constexpr const char* kPicturesTable = "PICTURES";
inline constexpr const char* kWinePicturesTable = "WINE_PICTURES";

/// The roles, as WINE_PICTURES.ROLE holds them.
inline constexpr const char* kFrontLabel = "front";
inline constexpr const char* kBackLabel = "back";

/// A role a picture has for its wine, in the order the editor and the exports show them.
struct TPictureRole {
    const char* Role;       ///< as WINE_PICTURES.ROLE holds it
    const char* Caption;    ///< for the user
    const char* CsvColumn;  ///< the column of a CSV export with pictures that names its file
    const char* FileSuffix; ///< after the wine's name in an exported file's name
};
std::span<const TPictureRole> PictureRoles();
/// The role of that name; nullptr when there is none.
const TPictureRole* FindPictureRole(std::string_view role);

/// A picture larger than this, in bytes or in pixels on a side, is kept scaled down.
inline constexpr long long kMaxKeptPictureBytes = 20LL * 1024 * 1024;
inline constexpr int kMaxKeptPictureSide = 8000;

/// One of a wine's pictures: its link, and what PICTURES says of the bytes it names.
struct TWinePicture {
    std::string WineID;
    std::string Role;
    std::string PictureID; ///< the SHA-256 of the bytes, 64 lower-case hexadecimal digits
    std::string File;      ///< the path the picture was taken from
    std::string Type;      ///< "jpeg", "png", "bmp", "gif" or "ico"
    int64_t ByteCount = 0;
    int Width = 0, Height = 0;
};

/// A picture file chosen for a wine in a role; an empty File removes the wine's picture in it.
struct TPictureFile {
    std::string Role;
    std::string File;
};

/// What keeping one picture file came to.
enum class TKeepOutcome {
    koCopied,      ///< its bytes are now in the journal
    koAlreadyKept, ///< the journal held its bytes already (for this wine or another)
    koMissing,     ///< no file at that path
    koRefused,     ///< unreadable, or no picture the program reads
};

struct TKeepResult {
    TKeepOutcome Outcome = TKeepOutcome::koMissing;
    std::string PictureID;   ///< of the picture linked; empty when missing or refused
    bool ScaledDown = false; ///< kept smaller than the file: over 20 MB or 8,000 pixels on a side
    /// For the user: why it was refused, or that it was kept scaled down; empty otherwise.
    std::string Message;
};

/// What copying every wine's picture file into the journal came to.
struct TPictureCopySummary {
    uint64_t Copied = 0;
    uint64_t AlreadyKept = 0;
    uint64_t Missing = 0;
    uint64_t Refused = 0;
    uint64_t ScaledDown = 0; ///< of those copied
    bool Cancelled = false;  ///< stopped by the user; what was copied before stays
    /// "path: reason" of each file refused, and "path" of each one missing, in the wines' order.
    std::vector<std::string> RefusedFiles;
    std::vector<std::string> MissingFiles;
    /// One line: "12 pictures copied, 3 already kept, 1 missing, 0 refused."
    std::string Sentence() const;
    /// Counts what keeping the file at `path` came to.
    void Add(const TKeepResult& kept, const std::string& path);
};

/// Told after each wine how many of `total` wines naming a file are done; false stops the copy.
using TPictureProgress = std::function<bool(uint64_t done, uint64_t total)>;

/// The pictures of the journal, read and written in one transaction.
class TPictureStore {
public:
    TPictureStore(FbAttachment& att, FbTransaction& tra);
    ~TPictureStore();
    TPictureStore(const TPictureStore&) = delete;
    TPictureStore& operator=(const TPictureStore&) = delete;

    /// Keeps the picture file at `path` as `wineId`'s picture in `role`: its bytes once (scaled
    /// down when too large), the link made or moved to them. A missing or refused file changes
    /// nothing. Raises when the database refuses.
    TKeepResult KeepFile(std::string_view wineId, std::string_view role, const std::string& path);
    /// KeepFile for bytes already read; `file` is the path they came from.
    TKeepResult KeepBytes(std::string_view wineId, std::string_view role, std::string_view bytes,
                          std::string_view file);
    /// Links the kept picture `pictureId` as `wineId`'s picture in `role` (a deleted wine's links
    /// brought back); false when the journal no longer holds that picture.
    bool Link(std::string_view wineId, std::string_view role, std::string_view pictureId,
              std::string_view file);
    /// Removes `wineId`'s picture in `role`; the bytes stay for other wines (and for Undo Delete).
    void Unlink(std::string_view wineId, std::string_view role);
    /// Removes every link of `wineId` unless a wine of that ID is still in WINES (identical wines
    /// share their pictures).
    void UnlinkDeletedWine(std::string_view wineId);
    /// `wineId`'s pictures in PictureRoles() order (unknown roles after them); none when it has none.
    std::vector<TWinePicture> PicturesOf(std::string_view wineId);
    /// The bytes of the kept picture `pictureId`; none when the journal does not hold it.
    std::optional<std::string> Bytes(std::string_view pictureId);

private:
    FbStatement& Statement(std::unique_ptr<FbStatement>& statement, const std::string& sql);
    FbAttachment& m_att;
    FbTransaction& m_tra;
    // Prepared when first used: a save or a delete of the window asks each time.
    std::unique_ptr<FbStatement> m_has, m_insert, m_link, m_unlink, m_unlinkDeleted, m_picturesOf, m_bytes;
};

/// The key of `wineId`'s link in `role`: the name GUID of the two.
std::string PictureLinkId(std::string_view wineId, std::string_view role);

/// The tables PICTURES and WINE_PICTURES as the field table declares them.
const TOwnedTable& PicturesTable();
const TOwnedTable& WinePicturesTable();
/// Makes or upgrades both tables, each step committed on its own (UpgradeOwnedTable).
void UpgradePictureTables(FbAttachment& att);

/// Keeps, for every wine whose IMAGE names a file, that file as its front label, in `tra`.
/// Raises when the database refuses; the caller then rolls back.
TPictureCopySummary KeepImagePictures(FbAttachment& att, FbTransaction& tra,
                                      const TPictureProgress& progress = {});

/// A picture written out by ExportPictures.
struct TExportedPicture {
    std::string WineID;
    std::string Role;
    std::string FileName; ///< within the folder
};

/// Writes every wine's kept pictures into the folder `dir` (made when missing), each file named
/// after its wine (PictureFileName) and replacing a file of that name; in the order of the wines'
/// names. Raises when a file cannot be written; the files written before it stay.
std::vector<TExportedPicture> ExportPictures(FbAttachment& att, FbTransaction& tra, const std::string& dir);

/// The name of the file an exported picture gets: the wine's name and vintage, the role's suffix
/// and the type's extension ("Château Musar 2015 - back.jpg"), with what a file name may not
/// hold replaced by "_", at most 120 bytes before the extension (a UTF-8 character never split);
/// " (2)", " (3)" ... before the extension while it is in `taken` (without regard to case), to
/// which it is then added.
std::string PictureFileName(std::string_view wine, std::string_view vintage, const TPictureRole& role,
                            std::string_view type, std::unordered_set<std::string>& taken);
