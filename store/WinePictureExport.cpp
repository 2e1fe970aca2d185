#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbIndex.h"
#include "platform/picture/PictureType.h"
#include "store/WinePictures.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

namespace {
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

std::string PictureFileName(std::string_view wine, std::string_view vintage, const TPictureRole& role,
                            std::string_view type, std::unordered_set<std::string>& taken) {
    std::string name(Trimmed(wine));
    if (!Trimmed(vintage).empty())
        name += " " + std::string(Trimmed(vintage));
    // What Windows or a Unix folder refuses in a name, and the blanks and dots Windows drops at its end.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    name = std::string(CutToBytes(name, 120 - std::string_view(role.FileSuffix).size()));
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    if (name.empty())
        name = "Wine";
    name += role.FileSuffix;
    const std::string extension = "." + PictureTypeExtension(type);
    std::string candidate = name + extension;
    for (int n = 2; taken.count(Lower(candidate)); ++n)
        candidate = name + " (" + std::to_string(n) + ")" + extension;
    taken.insert(Lower(candidate));
    return candidate;
}

std::vector<TExportedPicture> ExportPictures(FbAttachment& att, FbTransaction& tra, const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        throw Exception("cannot make the folder " + dir + ": " + error.message());
    // A journal made before it kept pictures has none, and an export leaves it as it is.
    if (!FbHasColumn(att, tra, kWinePicturesTable, "PICTURE_ID") ||
        !FbHasColumn(att, tra, kPicturesTable, "BYTES"))
        return {};
    struct TWineName {
        std::string Wine, Vintage;
    };
    // Identical wines share an ID and its pictures: the first of them names the files.
    std::map<std::string, TWineName> names;
    {
        FbStatement select(att, tra,
                           "SELECT " + QuoteIdentifier("ID") + ", " + QuoteIdentifier("WINE") + ", " +
                               QuoteIdentifier("VINTAGE") + " FROM " + QuoteIdentifier("WINES"));
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            if (!v[0].IsNull)
                names.emplace(std::string(Trimmed(v[0].Text)),
                              TWineName{std::string(Trimmed(v[1].Text)), std::string(Trimmed(v[2].Text))});
        }
    }
    struct TLink {
        std::string WineID, Role, PictureID;
        const TWineName* Name;
    };
    std::vector<TLink> links;
    {
        FbStatement select(att, tra,
                           "SELECT " + QuoteIdentifier("WINE_ID") + ", " + QuoteIdentifier("ROLE") + ", " +
                               QuoteIdentifier("PICTURE_ID") + " FROM " +
                               QuoteIdentifier(kWinePicturesTable));
        std::unique_ptr<FbCursor> cursor = select.Open(tra);
        while (cursor->Fetch()) {
            const std::vector<TColumnValue>& v = cursor->Values();
            const auto wine = names.find(std::string(Trimmed(v[0].Text)));
            if (wine != names.end() && FindPictureRole(Trimmed(v[1].Text)))
                links.push_back(
                    {wine->first, std::string(Trimmed(v[1].Text)), std::string(v[2].Text), &wine->second});
        }
    }
    auto order = [](const TLink& l) {
        return std::tuple(l.Name->Wine, l.Name->Vintage, l.WineID,
                          FindPictureRole(l.Role) - PictureRoles().data());
    };
    std::sort(links.begin(), links.end(),
              [&order](const TLink& a, const TLink& b) { return order(a) < order(b); });

    std::vector<TExportedPicture> written;
    std::unordered_set<std::string> taken;
    TPictureStore store(att, tra);
    for (const TLink& link : links) {
        const std::optional<std::string> bytes = store.Bytes(link.PictureID);
        if (!bytes)
            continue;
        const std::string name = PictureFileName(link.Name->Wine, link.Name->Vintage,
                                                 *FindPictureRole(link.Role), PictureType(*bytes), taken);
        TReplacingFile file((std::filesystem::path(dir) / name).string());
        file.Write(*bytes);
        file.Commit();
        written.push_back({link.WineID, link.Role, name});
    }
    return written;
}
