// The data module's label pictures: kept with the wine's own change, read when shown.

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "store/ColumnValues.h"
#include "store/WineCsvPictures.h"
#include "store/WineDM.h"

void TWineDataModule::PreparePictures() {
    m_picturesFailure.reset();
    m_pictureStore.reset();
    try {
        WithStage("Add Pictures", [&] { UpgradePictureTables(WinesIBDatabase.Attachment()); });
    } catch (const Exception& e) {
        // A journal that may not be changed opens without them, as without a cellar.
        m_picturesFailure = e;
    }
}

template <class Step> auto TWineDataModule::InPictureSavepoint(Step step) {
    FbAttachment& att = WinesIBDatabase.Attachment();
    FbTransaction& tra = WinesIBTransaction.Handle();
    att.Execute(tra, "SAVEPOINT WINE_PICTURES");
    try {
        auto result = step(att, tra);
        att.Execute(tra, "RELEASE SAVEPOINT WINE_PICTURES");
        tra.CommitRetaining();
        return result;
    } catch (...) {
        try {
            att.Execute(tra, "ROLLBACK TO SAVEPOINT WINE_PICTURES");
        } catch (const std::exception&) {
        }
        throw;
    }
}

TPictureStore& TWineDataModule::PictureStore(FbTransaction& tra) {
    // Its statements are prepared once per attachment and transaction: every save and delete asks.
    FbAttachment& att = WinesIBDatabase.Attachment();
    if (!m_pictureStore || m_pictureStoreOf != WinesIBDatabase.Generation() || m_pictureStoreTra != &tra) {
        m_pictureStore = std::make_unique<TPictureStore>(att, tra);
        m_pictureStoreOf = WinesIBDatabase.Generation();
        m_pictureStoreTra = &tra;
    }
    return *m_pictureStore;
}

void TWineDataModule::BeginPictureSave(const TWineCls& wine) {
    m_pictureResults.clear();
    m_picturesWritten = false;
    m_pictureWineId = m_picturesFailure || !WinesCDS.Active() ? std::string() : Trim(wine.ID);
}

void TWineDataModule::EndPictureSave(const TWineCls& wine) {
    const std::string id = std::move(m_pictureWineId);
    m_pictureWineId.clear();
    std::vector<TPictureFile> files = std::move(m_pictureFiles);
    m_pictureFiles.clear();
    if (id.empty() || m_picturesWritten || !LastError.empty())
        return;
    if (Trim(wine.Image).empty() && files.empty() && m_restoredPictures.empty())
        return;
    // The save changed no row (the OK of an unchanged wine): the file may still hold other bytes
    // than the kept copy, or a back label may have been chosen.
    m_pictureFiles = std::move(files);
    try {
        InPictureSavepoint([&](FbAttachment&, FbTransaction& tra) {
            WriteWinePictures(id, Trim(wine.Image), tra);
            return true;
        });
    } catch (const std::exception& e) {
        LastError = std::string("The wine's pictures could not be kept in the journal. ") + e.what();
    }
    m_pictureFiles.clear();
}

void TWineDataModule::WritePictureChange(const std::vector<TDeltaField>& fields, const TDeltaRecord& change,
                                         FbTransaction& tra) {
    if (m_picturesFailure)
        return;
    size_t id = fields.size(), image = fields.size();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (SameText(fields[i].Column, "ID"))
            id = i;
        else if (SameText(fields[i].Column, "IMAGE"))
            image = i;
    }
    if (id == fields.size() || image == fields.size())
        return;
    if (change.Kind == TUpdateKind::ukDelete) {
        if (m_deleteUnlinks)
            PictureStore(tra).UnlinkDeletedWine(TextOf(change.OldValues[id]));
        return;
    }
    // Only the editor's save keeps pictures; a notes edit saved from the list reads no file.
    const std::string wineId = TextOf(change.NewValues[id]);
    if (m_pictureWineId.empty() || wineId != m_pictureWineId)
        return;
    // A wine that shows no picture and had none, given no back label, has no link to change.
    if (TextOf(change.NewValues[image]).empty() && m_pictureFiles.empty() && m_restoredPictures.empty() &&
        (change.Kind == TUpdateKind::ukInsert || TextOf(change.OldValues[image]).empty())) {
        m_picturesWritten = true;
        return;
    }
    WriteWinePictures(wineId, TextOf(change.NewValues[image]), tra);
}

void TWineDataModule::WriteWinePictures(const std::string& id, const std::string& image, FbTransaction& tra) {
    m_picturesWritten = true;
    m_pictureResults.clear();
    TPictureStore& store = PictureStore(tra);
    // A deleted wine brought back first gets its links again; the files below then find their
    // bytes already kept.
    for (const TWinePicture& p : m_restoredPictures)
        store.Link(id, p.Role, p.PictureID, p.File);
    std::vector<TPictureFile> files = m_pictureFiles;
    const bool frontGiven =
        std::any_of(files.begin(), files.end(), [](const TPictureFile& f) { return f.Role == kFrontLabel; });
    if (!frontGiven)
        files.insert(files.begin(), {kFrontLabel, image});
    for (const TPictureFile& f : files) {
        if (Trim(f.File).empty()) {
            store.Unlink(id, f.Role);
            continue;
        }
        // A missing file leaves the kept copy as it is: it is what the editor shows meanwhile.
        m_pictureResults.push_back(store.KeepFile(id, f.Role, Trim(f.File)));
    }
}

std::vector<TWinePicture> TWineDataModule::WinePictures(const std::string& id) {
    if (m_picturesFailure || !WinesCDS.Active())
        return {};
    TServerCall call(*this);
    return PictureStore(WinesIBTransaction.Handle()).PicturesOf(Trim(id));
}

std::optional<std::string> TWineDataModule::PictureBytes(const std::string& pictureId) {
    if (m_picturesFailure || !WinesCDS.Active())
        return std::nullopt;
    TServerCall call(*this);
    return PictureStore(WinesIBTransaction.Handle()).Bytes(pictureId);
}

TPictureCopySummary TWineDataModule::KeepImagePictures(const TPictureProgress& progress) {
    if (m_picturesFailure)
        throw *m_picturesFailure;
    SaveNotes();
    return WithStage("Keep Pictures", [&] {
        return InPictureSavepoint(
            [&](FbAttachment& att, FbTransaction& tra) { return ::KeepImagePictures(att, tra, progress); });
    });
}

TPictureCopySummary TWineDataModule::ImportCsvPictures(const std::string& csvFile, const std::string& dir) {
    if (m_picturesFailure)
        throw *m_picturesFailure;
    return WithStage("Import Pictures", [&] {
        return InPictureSavepoint([&](FbAttachment& att, FbTransaction& tra) {
            return ::ImportCsvPictures(att, tra, csvFile, dir);
        });
    });
}
