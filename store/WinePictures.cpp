#include "store/WinePictures.h"

#include "platform/core/Digest.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/WineFields.h"
#include "store/WineImport.h"
#include "store/WinePictureFit.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

namespace {
std::string Q(const char* name) {
    return QuoteIdentifier(name);
}

std::string Count(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The kept copy of each picture this run scaled down, by the SHA-256 of the file's bytes: the next
// OK of the same file finds it without decoding and encoding it again.
class TScaledCopies {
public:
    std::string Find(const std::string& fileId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_copies.find(fileId);
        return it == m_copies.end() ? std::string() : it->second;
    }
    void Add(const std::string& fileId, const std::string& keptId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copies[fileId] = keptId;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_copies;
};

TScaledCopies& ScaledCopies() {
    static TScaledCopies copies;
    return copies;
}

std::string ScaledDownMessage(std::string_view file) {
    return "The picture " + std::string(file) +
           " is larger than 20 MB or 8,000 pixels on a side; the journal keeps a smaller copy.";
}

const TOwnedTable& Owned(const char* name) {
    for (const TOwnedTable& table : OwnedTables())
        if (std::string_view(table.Name) == name)
            return table;
    throw Exception(std::string("the field table declares no ") + name);
}
} // namespace

std::span<const TPictureRole> PictureRoles() {
    static const TPictureRole roles[] = {
        {kFrontLabel, "Front Label", "PICTURE", ""},
        {kBackLabel, "Back Label", "BACK_PICTURE", " - back"},
    };
    return roles;
}

const TPictureRole* FindPictureRole(std::string_view role) {
    for (const TPictureRole& r : PictureRoles())
        if (role == r.Role)
            return &r;
    return nullptr;
}

std::string TPictureCopySummary::Sentence() const {
    return Count(Copied, "picture copied", "pictures copied") + ", " + std::to_string(AlreadyKept) +
           " already kept, " + std::to_string(Missing) + " missing, " + std::to_string(Refused) + " refused" +
           (ScaledDown ? " (" + std::to_string(ScaledDown) + " kept scaled down)" : std::string()) +
           (Cancelled ? "; stopped before the end." : ".");
}

void TPictureCopySummary::Add(const TKeepResult& kept, const std::string& path) {
    switch (kept.Outcome) {
    case TKeepOutcome::koCopied:
        ++Copied;
        ScaledDown += kept.ScaledDown;
        break;
    case TKeepOutcome::koAlreadyKept:
        ++AlreadyKept;
        break;
    case TKeepOutcome::koMissing:
        ++Missing;
        MissingFiles.push_back(path);
        break;
    case TKeepOutcome::koRefused:
        ++Refused;
        RefusedFiles.push_back(kept.Message);
        break;
    }
}

std::string PictureLinkId(std::string_view wineId, std::string_view role) {
    return NameGuid(std::string(Trimmed(wineId)) + std::string(role));
}

const TOwnedTable& PicturesTable() {
    return Owned(kPicturesTable);
}

const TOwnedTable& WinePicturesTable() {
    return Owned(kWinePicturesTable);
}

void UpgradePictureTables(FbAttachment& att) {
    UpgradeOwnedTable(att, PicturesTable());
    UpgradeOwnedTable(att, WinePicturesTable());
}

TPictureStore::TPictureStore(FbAttachment& att, FbTransaction& tra) : m_att(att), m_tra(tra) {}
TPictureStore::~TPictureStore() = default;

FbStatement& TPictureStore::Statement(std::unique_ptr<FbStatement>& statement, const std::string& sql) {
    if (!statement)
        statement = std::make_unique<FbStatement>(m_att, m_tra, sql);
    return *statement;
}

TKeepResult TPictureStore::KeepFile(std::string_view wineId, std::string_view role, const std::string& path) {
    TKeepResult result;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        result.Outcome =
            std::filesystem::exists(path, error) ? TKeepOutcome::koRefused : TKeepOutcome::koMissing;
        result.Message = result.Outcome == TKeepOutcome::koMissing ? "The file " + path + " is missing."
                                                                   : path + " is not a file.";
        return result;
    }
    // Read whole to be hashed: a file no picture the program shows could fill is not read at all.
    constexpr std::uintmax_t kMaxFileBytes = 512u << 20;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kMaxFileBytes) {
        result.Outcome = TKeepOutcome::koRefused;
        result.Message = path + ": more than 512 MB, too large for a picture";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(error ? 0 : static_cast<size_t>(size), '\0');
    if (error || !in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        in.peek() != EOF) {
        result.Outcome = TKeepOutcome::koRefused;
        result.Message = "Cannot read " + path + ": " + (error ? error.message() : std::strerror(errno));
        return result;
    }
    return KeepBytes(wineId, role, bytes, path);
}

TKeepResult TPictureStore::KeepBytes(std::string_view wineId, std::string_view role, std::string_view bytes,
                                     std::string_view file) {
    TKeepResult result;
    auto held = [this](const std::string& id) {
        FbStatement& has =
            Statement(m_has, "SELECT 1 FROM " + Q(kPicturesTable) + " WHERE " + Q("PICTURE_ID") + " = ?");
        has.SetText(0, id);
        return has.Open(m_tra)->Fetch();
    };
    result.PictureID = Sha256Hex(bytes);
    const std::string fileId = result.PictureID;
    const std::string scaled = ScaledCopies().Find(fileId);
    if (held(result.PictureID)) {
        result.Outcome = TKeepOutcome::koAlreadyKept;
    } else if (!scaled.empty() && held(scaled)) {
        result.Outcome = TKeepOutcome::koAlreadyKept;
        result.PictureID = scaled;
        result.ScaledDown = true;
        result.Message = ScaledDownMessage(file);
    } else {
        TFittedPicture fitted;
        try {
            fitted = FitKeptPicture(bytes);
        } catch (const Exception& e) {
            result.PictureID.clear();
            result.Outcome = TKeepOutcome::koRefused;
            result.Message = std::string(file) + ": " + e.Message();
            return result;
        }
        if (fitted.ScaledDown) {
            result.ScaledDown = true;
            result.PictureID = Sha256Hex(fitted.Bytes);
            ScaledCopies().Add(fileId, result.PictureID);
            result.Message = ScaledDownMessage(file);
        }
        if (fitted.ScaledDown && held(result.PictureID)) {
            result.Outcome = TKeepOutcome::koAlreadyKept;
        } else {
            FbStatement& insert =
                Statement(m_insert, "INSERT INTO " + Q(kPicturesTable) + " (" + Q("PICTURE_ID") + ", " +
                                        Q("BYTES") + ", " + Q("BYTE_COUNT") + ", " + Q("TYPE") + ", " +
                                        Q("WIDTH") + ", " + Q("HEIGHT") +
                                        ") VALUES (?, ?, CAST(? AS VARCHAR(11)), ?, CAST(? AS VARCHAR(11)), "
                                        "CAST(? AS VARCHAR(11)))");
            insert.SetText(0, result.PictureID);
            insert.SetBlob(1, m_tra, fitted.Bytes);
            insert.SetText(2, std::to_string(fitted.Bytes.size()));
            insert.SetText(3, fitted.Type);
            insert.SetText(4, std::to_string(fitted.Width));
            insert.SetText(5, std::to_string(fitted.Height));
            insert.Execute(m_tra);
            result.Outcome = TKeepOutcome::koCopied;
        }
    }
    Link(wineId, role, result.PictureID, file);
    return result;
}

bool TPictureStore::Link(std::string_view wineId, std::string_view role, std::string_view pictureId,
                         std::string_view file) {
    // Only a picture the journal holds is linked: a deleted wine's picture may have gone since.
    const std::string set = Q("WINE_ID") + " = ?, " + Q("ROLE") + " = ?, " + Q("PICTURE_ID") + " = P." +
                            Q("PICTURE_ID") + ", " + Q("FILE") + " = ?";
    FbStatement& link = Statement(
        m_link, "MERGE INTO " + Q(kWinePicturesTable) + " L USING (SELECT " + Q("PICTURE_ID") + " FROM " +
                    Q(kPicturesTable) + " WHERE " + Q("PICTURE_ID") + " = ?) P ON L." + Q("LINK_ID") +
                    " = ? WHEN MATCHED THEN UPDATE SET " + set + " WHEN NOT MATCHED THEN INSERT (" +
                    Q("LINK_ID") + ", " + Q("WINE_ID") + ", " + Q("ROLE") + ", " + Q("PICTURE_ID") + ", " +
                    Q("FILE") + ") VALUES (?, ?, ?, P." + Q("PICTURE_ID") + ", ?)");
    const std::string_view id = Trimmed(wineId);
    const std::string key = PictureLinkId(id, role);
    const std::string_view from = CutToBytes(file, 200);
    link.SetText(0, pictureId);
    link.SetText(1, key);
    link.SetText(2, id);
    link.SetText(3, role);
    link.SetText(4, from);
    link.SetText(5, key);
    link.SetText(6, id);
    link.SetText(7, role);
    link.SetText(8, from);
    return link.Execute(m_tra) > 0;
}

void TPictureStore::Unlink(std::string_view wineId, std::string_view role) {
    FbStatement& unlink =
        Statement(m_unlink, "DELETE FROM " + Q(kWinePicturesTable) + " WHERE " + Q("LINK_ID") + " = ?");
    unlink.SetText(0, PictureLinkId(wineId, role));
    unlink.Execute(m_tra);
}

void TPictureStore::UnlinkDeletedWine(std::string_view wineId) {
    FbStatement& unlink =
        Statement(m_unlinkDeleted, "DELETE FROM " + Q(kWinePicturesTable) + " WHERE " + Q("WINE_ID") +
                                       " = ? AND NOT EXISTS (SELECT 1 FROM " + Q("WINES") + " W WHERE W." +
                                       Q("ID") + " = ?)");
    const std::string_view id = Trimmed(wineId);
    unlink.SetText(0, id);
    unlink.SetText(1, id);
    unlink.Execute(m_tra);
}

std::vector<TWinePicture> TPictureStore::PicturesOf(std::string_view wineId) {
    FbStatement& select = Statement(
        m_picturesOf, "SELECT L." + Q("ROLE") + ", L." + Q("PICTURE_ID") + ", L." + Q("FILE") + ", P." +
                          Q("TYPE") + ", CAST(P." + Q("BYTE_COUNT") + " AS VARCHAR(11)), CAST(P." +
                          Q("WIDTH") + " AS VARCHAR(11)), CAST(P." + Q("HEIGHT") + " AS VARCHAR(11)) FROM " +
                          Q(kWinePicturesTable) + " L JOIN " + Q(kPicturesTable) + " P ON P." +
                          Q("PICTURE_ID") + " = L." + Q("PICTURE_ID") + " WHERE L." + Q("WINE_ID") + " = ?");
    const std::string_view id = Trimmed(wineId);
    select.SetText(0, id);
    std::vector<TWinePicture> pictures;
    std::unique_ptr<FbCursor> cursor = select.Open(m_tra);
    while (cursor->Fetch()) {
        const std::vector<TColumnValue>& v = cursor->Values();
        auto number = [&v](size_t i) {
            return v[i].IsNull ? 0LL : std::atoll(std::string(v[i].Text).c_str());
        };
        TWinePicture p;
        p.WineID = id;
        p.Role = v[0].Text;
        p.PictureID = v[1].Text;
        p.File = v[2].Text;
        p.Type = v[3].Text;
        p.ByteCount = number(4);
        p.Width = static_cast<int>(number(5));
        p.Height = static_cast<int>(number(6));
        pictures.push_back(std::move(p));
    }
    auto place = [](const TWinePicture& p) {
        const TPictureRole* role = FindPictureRole(p.Role);
        return role ? role - PictureRoles().data() : static_cast<std::ptrdiff_t>(PictureRoles().size());
    };
    std::stable_sort(pictures.begin(), pictures.end(),
                     [&place](const TWinePicture& a, const TWinePicture& b) { return place(a) < place(b); });
    return pictures;
}

std::optional<std::string> TPictureStore::Bytes(std::string_view pictureId) {
    FbStatement& select = Statement(m_bytes, "SELECT " + Q("BYTES") + " FROM " + Q(kPicturesTable) +
                                                 " WHERE " + Q("PICTURE_ID") + " = ?");
    select.SetText(0, pictureId);
    std::unique_ptr<FbCursor> cursor = select.Open(m_tra);
    if (!cursor->Fetch())
        return std::nullopt;
    return std::string(cursor->Values()[0].Text);
}

TPictureCopySummary KeepImagePictures(FbAttachment& att, FbTransaction& tra,
                                      const TPictureProgress& progress) {
    // Read first: the writes below go to other tables, but a cursor left open across them would
    // hold the whole of WINES's answer anyway.
    std::vector<std::pair<std::string, std::string>> named;
    {
        FbStatement select(att, tra,
                           "SELECT " + Q("ID") + ", " + Q("IMAGE") + " FROM " + Q("WINES") + " WHERE " +
                               Q("IMAGE") + " IS NOT NULL AND " + Q("IMAGE") + " <> ''");
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            if (!v[0].IsNull && !Trimmed(v[1].Text).empty())
                named.emplace_back(Trimmed(v[0].Text), Trimmed(v[1].Text));
        }
    }
    TPictureCopySummary summary;
    TPictureStore store(att, tra);
    for (size_t i = 0; i < named.size(); ++i) {
        const auto& [id, path] = named[i];
        const TKeepResult kept = store.KeepFile(id, kFrontLabel, path);
        summary.Add(kept, path);
        if (progress && !progress(i + 1, named.size()) && i + 1 < named.size()) {
            summary.Cancelled = true;
            break;
        }
    }
    return summary;
}
