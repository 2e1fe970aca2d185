// Label pictures kept in the journal: one copy of the bytes however many wines show them, written
// with the editor's OK, following a changed file, gone with a deleted wine and back with Undo
// Delete; the copy-in of every wine's file and the export into a folder.

#include "store/WinePictures.h"

#include "WineStoreFixture.h"
#include "platform/core/Digest.h"
#include "platform/picture/PictureBytes.h"
#include "tests/platform/picture/PictureSamples.h"

#include <QBuffer>
#include <QImage>
#include <unordered_set>

namespace {

std::string Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

std::string Label(QColor colour, int w = 60, int h = 40) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return Encoded(image, "PNG");
}

class WinePicturesTest : public WineStoreTest {
protected:
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // The journal's cellar, the first wines' IMAGE naming `images` (in the cellar's order).
    void OpenWithImages(const std::vector<std::string>& images) {
        std::vector<SeedWine> wines = Cellar();
        for (size_t i = 0; i < wines.size(); ++i)
            wines[i].Image = i < images.size() ? images[i] : "";
        OpenWith(wines);
    }

    // The editor's OK on the wine `id` as it is, or with `change` made to it.
    void Ok(const std::string& id, const std::function<void(TWineCls&)>& change = {}) {
        ASSERT_TRUE(Cds().Locate("ID", id, loCaseInsensitive)) << id;
        TWineCls wine;
        m_dm->LoadWine(wine);
        if (change)
            change(wine);
        m_dm->UpdateWine(wine);
        ASSERT_EQ(m_dm->LastError, "");
    }

    int Rows(const char* table) {
        return std::stoi(m_db->Query(std::string("SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM ") + table).at(0));
    }

    std::string Role(const std::string& id, const char* role) {
        for (const TWinePicture& p : m_dm->WinePictures(id))
            if (p.Role == role)
                return p.PictureID;
        return "";
    }
};

TEST_F(WinePicturesTest, TwoWinesShowingOneFileKeepOneCopy) {
    const std::string bytes = Label(Qt::red);
    // The same bytes under two names: the key is the bytes, not the path.
    const std::string barolo = WriteFile("barolo.png", bytes);
    const std::string chablis = WriteFile("copy of barolo.png", bytes);
    OpenWithImages({barolo, chablis});
    Ok(SeedId(1));
    ASSERT_EQ(m_dm->LastPictureResults().size(), 1u);
    EXPECT_EQ(m_dm->LastPictureResults()[0].Outcome, TKeepOutcome::koCopied);
    Ok(SeedId(2));
    EXPECT_EQ(m_dm->LastPictureResults()[0].Outcome, TKeepOutcome::koAlreadyKept);

    EXPECT_EQ(Rows("PICTURES"), 1);
    EXPECT_EQ(Rows("WINE_PICTURES"), 2);
    const std::vector<TWinePicture> first = m_dm->WinePictures(SeedId(1)),
                                    second = m_dm->WinePictures(SeedId(2));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].PictureID, Sha256Hex(bytes));
    EXPECT_EQ(second[0].PictureID, first[0].PictureID);
    EXPECT_EQ(first[0].Role, kFrontLabel);
    EXPECT_EQ(first[0].File, barolo);
    EXPECT_EQ(second[0].File, chablis);
    EXPECT_EQ(first[0].Type, "png");
    EXPECT_EQ(first[0].ByteCount, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(first[0].Width, 60);
    EXPECT_EQ(first[0].Height, 40);
    EXPECT_EQ(m_dm->PictureBytes(first[0].PictureID), bytes);
    // The wine's own row is as the editor left it: IMAGE still the path.
    EXPECT_EQ(DbValue(SeedId(1), "IMAGE"), barolo);
}

// Whether or not the OK changes the wine's row, the file as it is now becomes the kept copy; a
// file gone leaves the copy the journal has, and an emptied IMAGE removes it.
TEST_F(WinePicturesTest, TheOkKeepsTheFileAsItIsNow) {
    struct Case {
        const char* Name;
        std::function<void(TWineCls&)> Change;
    };
    const Case cases[] = {
        {"unchanged wine", {}},
        {"changed wine", [](TWineCls& w) { w.Notes = "Tasted again."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = WriteFile("label.png", Label(Qt::red));
        OpenWithImages({path});
        Ok(SeedId(1));
        const std::string before = Role(SeedId(1), kFrontLabel);
        ASSERT_EQ(before, Sha256Hex(Label(Qt::red)));

        WriteFile("label.png", Label(Qt::darkGreen));
        Ok(SeedId(1), c.Change);
        EXPECT_EQ(m_dm->LastPictureResults().at(0).Outcome, TKeepOutcome::koCopied);
        EXPECT_EQ(Role(SeedId(1), kFrontLabel), Sha256Hex(Label(Qt::darkGreen)));

        std::filesystem::remove(path);
        Ok(SeedId(1), c.Change);
        EXPECT_EQ(m_dm->LastPictureResults().at(0).Outcome, TKeepOutcome::koMissing);
        EXPECT_EQ(Role(SeedId(1), kFrontLabel), Sha256Hex(Label(Qt::darkGreen)));

        Ok(SeedId(1), [](TWineCls& w) { w.Image.clear(); });
        EXPECT_EQ(m_dm->WinePictures(SeedId(1)).size(), 0u);
        // The bytes no wine shows stay, for Undo Delete and for a wine that names them again.
        EXPECT_EQ(Rows("PICTURES"), 2);
        m_dm.reset();
        m_db.reset();
        std::filesystem::remove(PathOf("wines.fdb"));
    }
}

TEST_F(WinePicturesTest, ABackLabelIsKeptBesideTheFrontAndRemovedAlone) {
    const std::string front = WriteFile("front.png", Label(Qt::red));
    const std::string back = WriteFile("back.png", Label(Qt::blue));
    OpenWithImages({front});
    m_dm->SetPictureFiles({{kBackLabel, back}});
    Ok(SeedId(1));
    ASSERT_EQ(m_dm->LastPictureResults().size(), 2u);
    const std::vector<TWinePicture> both = m_dm->WinePictures(SeedId(1));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].Role, kFrontLabel);
    EXPECT_EQ(both[1].Role, kBackLabel);
    EXPECT_EQ(both[1].PictureID, Sha256Hex(Label(Qt::blue)));
    EXPECT_EQ(both[1].File, back);

    // Set for one save only: the next OK keeps the back label as it is.
    Ok(SeedId(1));
    EXPECT_EQ(m_dm->WinePictures(SeedId(1)).size(), 2u);
    m_dm->SetPictureFiles({{kBackLabel, ""}});
    Ok(SeedId(1));
    const std::vector<TWinePicture> left = m_dm->WinePictures(SeedId(1));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Role, kFrontLabel);
}

TEST_F(WinePicturesTest, ADeletedWineTakesItsLinksAndUndoDeleteBringsThemBack) {
    const std::string front = WriteFile("front.png", Label(Qt::red));
    const std::string back = WriteFile("back.png", Label(Qt::blue));
    OpenWithImages({front});
    m_dm->SetPictureFiles({{kBackLabel, back}});
    Ok(SeedId(1));
    // A wine that shares the front label keeps it when the other goes.
    Ok(SeedId(2), [&front](TWineCls& w) { w.Image = front; });

    ASSERT_TRUE(Cds().Locate("ID", SeedId(1), loCaseInsensitive));
    m_dm->DeleteWine();
    EXPECT_EQ(m_db->Query("SELECT WINE_ID, ROLE FROM WINE_PICTURES"),
              (std::vector<std::string>{SeedId(2) + "|front"}));
    // The files are gone too: the links come back from the journal alone.
    std::filesystem::remove(front);
    std::filesystem::remove(back);
    m_dm->UndoDelete();
    ASSERT_EQ(m_dm->LastError, "");
    const std::vector<TWinePicture> back_ = m_dm->WinePictures(SeedId(1));
    ASSERT_EQ(back_.size(), 2u);
    EXPECT_EQ(back_[0].PictureID, Sha256Hex(Label(Qt::red)));
    EXPECT_EQ(back_[1].PictureID, Sha256Hex(Label(Qt::blue)));
    EXPECT_EQ(back_[1].File, back);
}

// A picture is binary and larger than a BLOB's segment: its bytes come back as they went in.
TEST_F(WinePicturesTest, TheKeptBytesReadBackExactly) {
    QImage noisy(300, 300, QImage::Format_RGB32);
    unsigned seed = 7;
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
    const std::string bytes = Encoded(noisy, "PNG");
    ASSERT_GT(bytes.size(), 3u * 65535);
    ASSERT_NE(bytes.find('\0'), std::string::npos);
    OpenWithImages({});
    FbTransaction tra(m_dm->WinesIBDatabase.Attachment());
    TPictureStore store(m_dm->WinesIBDatabase.Attachment(), tra);
    const TKeepResult kept = store.KeepBytes(SeedId(1), kFrontLabel, bytes, "noisy.png");
    ASSERT_EQ(kept.Outcome, TKeepOutcome::koCopied) << kept.Message;
    EXPECT_EQ(store.Bytes(kept.PictureID), bytes);
    EXPECT_EQ(store.Bytes(Sha256Hex("no such picture")), std::nullopt);
    // A link to a picture the journal does not hold is not made.
    EXPECT_FALSE(store.Link(SeedId(2), kFrontLabel, Sha256Hex("no such picture"), "x.png"));
    EXPECT_EQ(store.PicturesOf(SeedId(2)).size(), 0u);
}

// A few bytes claiming 60000 x 60000 pixels are never kept; bytes a journal holds all the same
// (written by another program) are refused when shown, before anything is decoded.
TEST_F(WinePicturesTest, AForgedPictureIsNeitherKeptNorShown) {
    const QByteArray forged = ForgedSize(Encode(Filled(16, 16, Qt::red), "JPG"), 60000, 60000);
    const std::string bytes = forged.toStdString();
    OpenWithImages({WriteFile("forged.jpg", bytes)});
    Ok(SeedId(1));
    const TKeepResult kept = m_dm->LastPictureResults().at(0);
    EXPECT_EQ(kept.Outcome, TKeepOutcome::koRefused);
    EXPECT_NE(kept.Message.find("Picture too large: 60000 x 60000 pixels"), std::string::npos)
        << kept.Message;
    EXPECT_EQ(Rows("PICTURES"), 0);

    FbAttachment& att = m_dm->WinesIBDatabase.Attachment();
    FbTransaction& tra = m_dm->WinesIBTransaction.Handle();
    FbStatement insert(att, tra, "INSERT INTO PICTURES (PICTURE_ID, BYTES) VALUES (?, ?)");
    insert.SetText(0, Sha256Hex(bytes));
    insert.SetBlob(1, tra, bytes);
    insert.Execute(tra);
    TPictureStore(att, tra).Link(SeedId(1), kFrontLabel, Sha256Hex(bytes), "forged.jpg");
    const TWinePicture stored = m_dm->WinePictures(SeedId(1)).at(0);
    const std::optional<std::string> held = m_dm->PictureBytes(stored.PictureID);
    ASSERT_EQ(held, bytes);
    EXPECT_NE(ErrorOf([&] { LoadPictureBytes(*held, QSize(400, 300)); }).find("Picture too large"),
              std::string::npos);
}

TEST_F(WinePicturesTest, APictureOverTheBoundsIsKeptScaledDownAndSaysSo) {
    const std::string wide = WriteFile("wide.png", Label(Qt::red, 8100, 30));
    OpenWithImages({wide});
    Ok(SeedId(1));
    const TKeepResult kept = m_dm->LastPictureResults().at(0);
    EXPECT_EQ(kept.Outcome, TKeepOutcome::koCopied);
    EXPECT_TRUE(kept.ScaledDown);
    EXPECT_NE(kept.Message.find("larger than 20 MB or 8,000 pixels on a side"), std::string::npos)
        << kept.Message;
    const TWinePicture picture = m_dm->WinePictures(SeedId(1)).at(0);
    EXPECT_EQ(picture.Type, "jpeg");
    EXPECT_EQ(picture.Width, 8000);
    const std::optional<std::string> bytes = m_dm->PictureBytes(picture.PictureID);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(picture.PictureID, Sha256Hex(*bytes));
    EXPECT_EQ(LoadPictureBytes(*bytes).width(), 8000);
    // The same file again finds its scaled copy kept, in this run and in the next.
    Ok(SeedId(1));
    EXPECT_EQ(m_dm->LastPictureResults().at(0).Outcome, TKeepOutcome::koAlreadyKept);
    EXPECT_TRUE(m_dm->LastPictureResults().at(0).ScaledDown);
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    Ok(SeedId(1));
    EXPECT_EQ(m_dm->LastPictureResults().at(0).Outcome, TKeepOutcome::koAlreadyKept);
    EXPECT_EQ(Rows("PICTURES"), 1);
}

TEST_F(WinePicturesTest, CopyingEveryWinesFileInCountsWhatBecameOfEach) {
    const std::string red = WriteFile("red.png", Label(Qt::red));
    const std::string same = WriteFile("same as red.png", Label(Qt::red));
    const std::string blue = WriteFile("blue.png", Label(Qt::blue));
    const std::string text = WriteFile("notes.jpg", "not a picture at all");
    OpenWithImages({red, same, PathOf("gone.png"), text, blue, PathOf("folder")});
    std::filesystem::create_directory(PathOf("folder"));

    TPictureCopySummary first = m_dm->KeepImagePictures();
    EXPECT_EQ(first.Copied, 2u);
    EXPECT_EQ(first.AlreadyKept, 1u);
    EXPECT_EQ(first.Missing, 1u);
    EXPECT_EQ(first.Refused, 2u);
    EXPECT_FALSE(first.Cancelled);
    EXPECT_EQ(first.MissingFiles, (std::vector<std::string>{PathOf("gone.png")}));
    ASSERT_EQ(first.RefusedFiles.size(), 2u);
    EXPECT_NE(first.RefusedFiles[0].find(text), std::string::npos) << first.RefusedFiles[0];
    EXPECT_EQ(first.Sentence(), "2 pictures copied, 1 already kept, 1 missing, 2 refused.");
    EXPECT_EQ(Rows("WINE_PICTURES"), 3);

    // Again, everything readable is already there.
    const TPictureCopySummary again = m_dm->KeepImagePictures();
    EXPECT_EQ(again.Copied, 0u);
    EXPECT_EQ(again.AlreadyKept, 3u);
    EXPECT_EQ(Rows("PICTURES"), 2);
}

TEST_F(WinePicturesTest, ACancelledCopyKeepsWhatItCopiedDurably) {
    const std::string red = WriteFile("red.png", Label(Qt::red));
    const std::string blue = WriteFile("blue.png", Label(Qt::blue));
    OpenWithImages({red, blue});
    std::vector<uint64_t> told;
    const TPictureCopySummary summary = m_dm->KeepImagePictures([&told](uint64_t done, uint64_t total) {
        told.push_back(done * 10 + total);
        return false;
    });
    EXPECT_TRUE(summary.Cancelled);
    EXPECT_EQ(summary.Copied, 1u);
    EXPECT_EQ(told, (std::vector<uint64_t>{12}));
    // Seen from another attachment: committed.
    EXPECT_EQ(Rows("WINE_PICTURES"), 1);
}

TEST_F(WinePicturesTest, AJournalWithATableOfThatNameOfItsOwnOpensWithoutPictures) {
    m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
    m_db->Execute("DROP TABLE WINE_PICTURES");
    m_db->Execute("DROP TABLE PICTURES");
    m_db->Execute("CREATE TABLE PICTURES (ID CHAR(38), NAME VARCHAR(30))");
    m_db->Insert(Cellar()[0]);
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path())) << Said(m_dm->LastFailure());
    EXPECT_NE(Said(m_dm->PicturesFailure()).find("PICTURES"), std::string::npos);
    WriteFile("barolo.png", Label(Qt::red));
    Ok(SeedId(1), [this](TWineCls& w) { w.Image = PathOf("barolo.png"); });
    EXPECT_EQ(m_dm->WinePictures(SeedId(1)).size(), 0u);
    EXPECT_EQ(DbValue(SeedId(1), "IMAGE"), PathOf("barolo.png"));
}

TEST(PictureFileNameTest, NamesAreTheWinesMadeSafeAndOncePerFolder) {
    const TPictureRole& front = *FindPictureRole(kFrontLabel);
    const TPictureRole& back = *FindPictureRole(kBackLabel);
    const std::string longName(150, 'x');
    const std::string accents = std::string(118, 'a') + "\xC3\xA9\xC3\xA9"; // é at bytes 118-121
    struct Case {
        std::string Wine, Vintage;
        const TPictureRole* Role;
        const char* Type;
        std::string Expected;
    };
    const Case cases[] = {
        {"Ch\xC3\xA2teau Musar", "2015", &front, "jpeg", "Ch\xC3\xA2teau Musar 2015.jpg"},
        {"Ch\xC3\xA2teau Musar", "2015", &back, "jpeg", "Ch\xC3\xA2teau Musar 2015 - back.jpg"},
        {"Ch\xC3\xA2teau Musar", "2015", &front, "jpeg", "Ch\xC3\xA2teau Musar 2015 (2).jpg"},
        {"ch\xC3\xA2teau musar", "2015", &front, "jpeg", "ch\xC3\xA2teau musar 2015 (3).jpg"},
        {"AC/DC: \"Back\" <in> Black?", "", &front, "png", "AC_DC_ _Back_ _in_ Black_.png"},
        {"  ...  ", "", &front, "png", "Wine.png"},
        {"Trailing dot.", "NV", &front, "gif", "Trailing dot. NV.gif"},
        {longName, "", &front, "png", std::string(120, 'x') + ".png"},
        {accents, "", &back, "png", std::string(113, 'a') + " - back.png"},
        {accents, "", &front, "png", std::string(118, 'a') + "\xC3\xA9.png"},
    };
    std::unordered_set<std::string> taken;
    for (const Case& c : cases)
        EXPECT_EQ(PictureFileName(c.Wine, c.Vintage, *c.Role, c.Type, taken), c.Expected) << c.Wine;
}

TEST_F(WinePicturesTest, ExportWritesEveryKeptPictureNamedAfterItsWine) {
    const std::string red = WriteFile("red.png", Label(Qt::red));
    const std::string blue = WriteFile("blue.png", Label(Qt::blue));
    // Barolo and both Chablis; the second Chablis ("chablis") is another wine of a name alike.
    OpenWithImages({red, blue, blue});
    m_dm->SetPictureFiles({{kBackLabel, blue}});
    Ok(SeedId(1));
    m_dm->KeepImagePictures();
    std::filesystem::remove(red);

    std::vector<TExportedPicture> written;
    {
        FbTransaction tra(m_dm->WinesIBDatabase.Attachment());
        written = ExportPictures(m_dm->WinesIBDatabase.Attachment(), tra, PathOf("out"));
    }
    std::vector<std::string> names;
    for (const TExportedPicture& p : written)
        names.push_back(p.FileName);
    // By the wines' names; Chablis and chablis, told apart by case alone, get two files everywhere.
    EXPECT_EQ(names, (std::vector<std::string>{"Barolo Riserva.png", "Barolo Riserva - back.png",
                                               "Chablis.png", "chablis (2).png"}));
    auto contents = [this](const std::string& name) {
        std::ifstream in(PathOf("out/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents("Barolo Riserva.png"), Label(Qt::red));
    EXPECT_EQ(contents("Barolo Riserva - back.png"), Label(Qt::blue));
    EXPECT_EQ(contents("chablis (2).png"), Label(Qt::blue));
}

} // namespace
