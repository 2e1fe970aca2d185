#include "ui/EditorPictures.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/picture/PictureBytes.h"
#include "store/WineDM.h"
#include "ui/WineFrm.h"

#include <QGuiApplication>
#include <QScreen>

TKeptPictures KeptPicturesOf(const std::string& wineId) {
    TKeptPictures kept;
    if (!WineDataModule || Trim(wineId).empty())
        return kept;
    std::vector<TWinePicture> pictures;
    try {
        pictures = WineDataModule->WinePictures(wineId);
    } catch (const std::exception&) {
        // The wine opens all the same; its tab says that the journal shows no copy.
    }
    for (const TWinePicture& picture : pictures) {
        if (picture.Role == kFrontLabel)
            kept.Front = TKeptPicture{picture.PictureID, picture.File};
        else if (picture.Role == kBackLabel)
            kept.Back = TKeptPicture{picture.PictureID, picture.File};
    }
    kept.Picture = [](const std::string& pictureId) {
        const std::optional<std::string> bytes = WineDataModule->PictureBytes(pictureId);
        if (!bytes)
            throw Exception("the journal no longer holds it.");
        // As the view loads a file: never larger than the largest screen, whatever the bytes hold.
        QSize largest;
        for (const QScreen* screen : QGuiApplication::screens())
            largest = largest.expandedTo(screen->geometry().size() * screen->devicePixelRatio());
        return LoadPictureBytes(*bytes, largest);
    };
    return kept;
}

void HandPictureFilesOver(const TfrmWine& editor) {
    if (WineDataModule)
        WineDataModule->SetPictureFiles({{kBackLabel, editor.BackLabelFile()}});
}

std::string SavedPicturesReport(const TWineCls& wine, const TfrmWine& editor) {
    if (!WineDataModule)
        return {};
    // The results come in the order the files were kept: the front label's, then the back label's.
    std::vector<std::string> files;
    for (const std::string& file : {Trim(wine.Image), Trim(editor.BackLabelFile())})
        if (!file.empty())
            files.push_back(file);
    const std::vector<TKeepResult>& results = WineDataModule->LastPictureResults();
    std::vector<TWinePicture> kept;
    std::string text;
    for (size_t i = 0; i < results.size() && i < files.size(); ++i) {
        const TKeepResult& result = results[i];
        // A refused file was reported when the editor could not show it; only a copy kept other
        // than the file is news.
        if (!result.ScaledDown)
            continue;
        try {
            if (kept.empty())
                kept = WineDataModule->WinePictures(wine.ID);
        } catch (const std::exception&) {
            // The save went through; the size is only a detail of the message.
        }
        std::string size = "fit";
        for (const TWinePicture& picture : kept)
            if (picture.PictureID == result.PictureID)
                size = std::to_string(picture.Width) + " x " + std::to_string(picture.Height) + " pixels";
        text += (text.empty() ? "" : "\n") + ("The picture " + files[i] + " was stored scaled down to " +
                                              size + ": it is larger than 20 MB or 8,000 pixels on a side.");
    }
    return text;
}
