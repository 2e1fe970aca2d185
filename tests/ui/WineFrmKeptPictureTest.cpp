// The wine editor's picture tab with the pictures the journal keeps: shown where the file is gone,
// with a line that says so; the back label beside the front one.

#include "WineFrmFixture.h"

#include <QCryptographicHash>
#include <map>

namespace {

std::string KeyOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// What the journal holds, as the command hands it over: pictures by key, counted as they are read.
class KeptPictureTest : public WineFrmTest {
protected:
    std::string Keep(const std::string& path) {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        m_journal[KeyOf(bytes)] = QImage::fromData(bytes);
        return KeyOf(bytes);
    }

    TKeptPictures Source(std::optional<TKeptPicture> front, std::optional<TKeptPicture> back = {}) {
        TKeptPictures kept;
        kept.Front = std::move(front);
        kept.Back = std::move(back);
        kept.Picture = [this](const std::string& id) {
            ++m_reads;
            const auto it = m_journal.find(id);
            if (it == m_journal.end())
                throw Exception("no picture " + id + " in the journal");
            return it->second;
        };
        return kept;
    }

    static QColor Middle(const TImage* image) {
        const QImage& picture = image->Picture();
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    static bool IsColour(const QColor& shown, QColor expected) {
        return shown.isValid() && std::abs(shown.red() - expected.red()) < 40 &&
               std::abs(shown.green() - expected.green()) < 40 &&
               std::abs(shown.blue() - expected.blue()) < 40;
    }

    std::map<std::string, QImage> m_journal;
    int m_reads = 0;
};

enum class FileState {
    Same,
    Changed,
    Damaged,
    KeptScaledDown,
    Removed,
    RemovedOtherKept,
    RemovedNotKept,
    RemovedUnreadable
};

struct WhereCase {
    const char* name;
    FileState state;
    QRgb shown;       // the colour the area shows; 0 for none
    bool fromJournal; // the journal's copy was read
    const char* note; // the line under the pictures, "%s" for the file's path
};

void PrintTo(const WhereCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownFromWhereTest : public KeptPictureTest, public ::testing::WithParamInterface<WhereCase> {};

// The label was kept blue; then its file stays, is painted over in green, or goes.
TEST_P(ShownFromWhereTest, PictureComesFromTheFileElseFromTheJournalAndTheTabSaysWhich) {
    const WhereCase& c = GetParam();
    const std::string path = WriteJpeg("label.jpg", 40, 60, Qt::blue);
    std::string key = Keep(path);
    std::string keptFile = path;
    switch (c.state) {
    case FileState::Same:
        break;
    case FileState::Changed:
        WriteJpeg("label.jpg", 40, 60, Qt::green);
        break;
    case FileState::Damaged:
        WriteFile("label.jpg", QByteArray(64, '\0'));
        break;
    case FileState::KeptScaledDown:
        // Over 8,000 pixels on a side: the journal holds a smaller copy, of other bytes.
        WriteJpeg("label.jpg", 8100, 60, Qt::blue);
        key = KeyOf("a scaled-down copy");
        break;
    case FileState::RemovedOtherKept:
        keptFile = Path("elsewhere.jpg");
        [[fallthrough]];
    case FileState::Removed:
        QFile::remove(QString::fromStdString(path));
        break;
    case FileState::RemovedNotKept:
        QFile::remove(QString::fromStdString(path));
        key.clear();
        break;
    case FileState::RemovedUnreadable:
        QFile::remove(QString::fromStdString(path));
        m_journal.clear();
        break;
    }
    TWineCls wine = FullWine();
    wine.Image = path;
    auto dialog = std::make_unique<TfrmWine>();
    dialog->OfferKeptPictures(key.empty() ? Source({}) : Source(TKeptPicture{key, keptFile}));
    EXPECT_EQ(dialog->LoadFromWine(wine), "");

    EXPECT_TRUE(dialog->WineImage->Visible());
    if (c.shown)
        EXPECT_TRUE(IsColour(Middle(dialog->WineImage), QColor(c.shown)))
            << Middle(dialog->WineImage).name().toStdString();
    else
        EXPECT_TRUE(dialog->WineImage->Picture().isNull());
    EXPECT_EQ(m_reads > 0, c.fromJournal);
    std::string note = c.note;
    if (const size_t at = note.find("%s"); at != std::string::npos)
        note.replace(at, 2, path);
    EXPECT_EQ(dialog->PictureNoteLabel->Caption().rfind(note, 0), 0u) << dialog->PictureNoteLabel->Caption();
    EXPECT_EQ(dialog->PictureNoteLabel->Visible(), !note.empty()) << dialog->PictureNoteLabel->Caption();
    // The path stays what the wine holds: the journal's copy replaces nothing.
    TWineCls saved;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.Image, path);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShownFromWhereTest,
    ::testing::Values(
        WhereCase{"FileAsKept", FileState::Same, qRgb(0, 0, 255), false, ""},
        WhereCase{"FileDamaged", FileState::Damaged, qRgb(0, 0, 255), true, "The file %s cannot be shown ("},
        WhereCase{"FileKeptScaledDown", FileState::KeptScaledDown, qRgb(0, 0, 255), false, ""},
        WhereCase{"FileChanged", FileState::Changed, qRgb(0, 255, 0), false,
                  "The file %s has changed since it was kept in the journal; OK keeps the new picture."},
        WhereCase{"FileRemoved", FileState::Removed, qRgb(0, 0, 255), true,
                  "The file %s is missing; the copy kept in the journal is shown."},
        WhereCase{"KeptFromAnotherFile", FileState::RemovedOtherKept, 0, false,
                  "The file %s is missing, and the journal keeps no copy of it."},
        WhereCase{"NeverKept", FileState::RemovedNotKept, 0, false,
                  "The file %s is missing, and the journal keeps no copy of it."},
        WhereCase{"KeptCopyUnreadable", FileState::RemovedUnreadable, 0, true,
                  "The file %s is missing, and the copy kept in the journal cannot be shown: no picture "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptPictureTest, AWineWithoutAPictureSaysSo) {
    TWineCls wine = FullWine();
    auto dialog = std::make_unique<TfrmWine>();
    dialog->OfferKeptPictures(Source({}));
    dialog->LoadFromWine(wine);
    EXPECT_FALSE(dialog->WineImage->Visible());
    EXPECT_EQ(dialog->PictureNoteLabel->Caption(), "This wine has no label picture.");
    // The line follows the buttons: a picture added takes its word away, a deletion brings it back.
    const std::string red = WriteJpeg("red.jpg", 30, 50, Qt::red);
    TOpenPictureDialog::SetExecuteHook([&](std::string& fileName) {
        fileName = red;
        return true;
    });
    dialog->SpeedButton1->click();
    EXPECT_FALSE(dialog->PictureNoteLabel->Visible());
    dialog->SpeedButton2->click();
    EXPECT_EQ(dialog->PictureNoteLabel->Caption(), "This wine has no label picture.");
    // With a back label only, the front is what it lacks.
    dialog->AddBackLabelBtn->click();
    EXPECT_EQ(dialog->PictureNoteLabel->Caption(), "This wine has no front label picture.");
}

// The kept back label comes with the wine and shows right of the front, which keeps its designed
// top-left corner; removing it gives the front its whole area back.
TEST_F(KeptPictureTest, BackLabelShowsBesideTheFrontAndCanBeRemovedOrReplaced) {
    const std::string front = WriteJpeg("front.jpg", 40, 60, Qt::blue);
    const std::string back = WriteJpeg("back.jpg", 40, 60, Qt::red);
    const std::string other = WriteJpeg("other.jpg", 40, 60, Qt::green);
    const std::string backKey = Keep(back);
    QFile::remove(QString::fromStdString(back));
    TWineCls wine = FullWine();
    wine.Image = front;

    auto plain = std::make_unique<TfrmWine>();
    plain->OfferKeptPictures(Source({}));
    plain->LoadFromWine(wine);
    plain->show();
    plain->NotesPageControl->SetActivePage(plain->ImageTabSheet);
    const QRect designed = plain->WineImage->geometry();
    EXPECT_FALSE(plain->BackImage->isVisible());
    EXPECT_FALSE(plain->RemoveBackLabelBtn->isEnabled());

    std::string chosen = other;
    TOpenPictureDialog::SetExecuteHook([&](std::string& fileName) {
        fileName = chosen;
        return true;
    });
    auto dialog = std::make_unique<TfrmWine>();
    dialog->OfferKeptPictures(Source({}, TKeptPicture{backKey, back}));
    dialog->LoadFromWine(wine);
    const int result = RunModal(*dialog, [&](TfrmWine& d) {
        d.NotesPageControl->SetActivePage(d.ImageTabSheet);
        EXPECT_TRUE(d.BackImage->isVisible());
        EXPECT_TRUE(IsColour(Middle(d.BackImage), Qt::red));
        EXPECT_TRUE(IsColour(Middle(d.WineImage), Qt::blue));
        EXPECT_EQ(d.BackLabelFile(), back);
        EXPECT_EQ(d.WineImage->geometry().topLeft(), designed.topLeft());
        EXPECT_GE(d.BackImage->geometry().left(), d.WineImage->geometry().right());
        EXPECT_NEAR(d.BackImage->width(), d.ImageTabSheet->width() / 2, 1);
        EXPECT_EQ(d.PictureNoteLabel->Caption(),
                  "The file " + back +
                      " of the back label is missing; the copy kept in the journal is shown.");
        EXPECT_EQ(d.SpeedButton1->geometry(), QRect(3, 3, 23, 22));
        EXPECT_EQ(d.SpeedButton2->geometry(), QRect(32, 3, 23, 22));

        d.RemoveBackLabelBtn->click();
        EXPECT_FALSE(d.BackImage->isVisible());
        EXPECT_EQ(d.BackLabelFile(), "");
        EXPECT_EQ(d.WineImage->geometry(), designed);
        EXPECT_FALSE(d.PictureNoteLabel->isVisible());

        d.AddBackLabelBtn->click();
        EXPECT_EQ(d.BackLabelFile(), other);
        EXPECT_TRUE(IsColour(Middle(d.BackImage), Qt::green));
        EXPECT_TRUE(d.RemoveBackLabelBtn->isEnabled());
        EXPECT_TRUE(IsColour(d.ShownBack().pixelColor(20, 30), Qt::green));
        d.OKBtn->click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(dialog->BackLabelFile(), other);
}

TEST_F(KeptPictureTest, AnUnreadableBackLabelIsReportedAndTheWineStillOpens) {
    TWineCls wine = FullWine();
    const std::string text = WriteFile("back.txt", "not a picture");
    auto dialog = std::make_unique<TfrmWine>();
    dialog->OfferKeptPictures(Source({}, TKeptPicture{"0", text}));
    EXPECT_EQ(dialog->LoadFromWine(wine), "Unknown picture file extension (.txt)");
    EXPECT_EQ(dialog->Caption(), "Edit Wine - Chateau Margaux");
    EXPECT_EQ(dialog->BackLabelFile(), text);
    EXPECT_TRUE(dialog->RemoveBackLabelBtn->isEnabled());
}

} // namespace
