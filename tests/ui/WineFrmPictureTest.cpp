// The wine editor's picture: loaded, stretched, added from a file, deleted.

#include "WineFrmFixture.h"

#include <QDir>

namespace {

// --- the picture ----------------------------------------------------------------------------------

enum class PictureFile { None, Jpeg, Missing, DamagedJpeg, TextFile };

struct PictureCase {
    const char* name;
    PictureFile file;
    bool visible;      // the picture area after the load
    bool pictureShown; // the area holds the file's picture
    const char* error; // how the load's report begins, or nullptr for no report
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmPictureTest : public WineFrmTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    std::string MakeFile(PictureFile file) const {
        switch (file) {
        case PictureFile::None:
            return "";
        case PictureFile::Jpeg:
            return WriteJpeg("label.jpg", 40, 20, Qt::red);
        case PictureFile::Missing:
            return Path("gone.jpg");
        case PictureFile::DamagedJpeg:
            return WriteFile("damaged.jpg", QByteArray(64, '\0'));
        case PictureFile::TextFile:
            return WriteFile("notes.txt", "not a picture");
        }
        return "";
    }
};

TEST_P(WineFrmPictureTest, LoadShowsThePictureOfTheRecord) {
    const PictureCase& c = GetParam();
    TWineCls wine = FullWine();
    wine.Image = MakeFile(c.file);
    auto dialog = std::make_unique<TfrmWine>();
    // A picture that cannot be loaded is reported, and the wine opens with the area empty.
    const std::string report = dialog->LoadFromWine(wine);
    if (c.error) {
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(report.rfind(c.error, 0), 0u) << report;
    } else {
        EXPECT_EQ(report, "");
    }
    EXPECT_EQ(dialog->RatingsRadioGroup->ItemIndex(), 9);
    EXPECT_EQ(ImageFileName, wine.Image);
    EXPECT_EQ(dialog->WineImage->Visible(), c.visible);
    EXPECT_EQ(!dialog->WineImage->Picture().isNull(), c.pictureShown);
    EXPECT_EQ(dialog->Caption(), "Edit Wine - Chateau Margaux");
    TWineCls saved;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.Image, wine.Image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WineFrmPictureTest,
    ::testing::Values(PictureCase{"NoPicture", PictureFile::None, false, false, nullptr},
                      PictureCase{"Jpeg", PictureFile::Jpeg, true, true, nullptr},
                      PictureCase{"MissingFile", PictureFile::Missing, true, false, nullptr},
                      PictureCase{"DamagedJpeg", PictureFile::DamagedJpeg, true, false, ""},
                      PictureCase{"UnknownExtension", PictureFile::TextFile, true, false,
                                  "Unknown picture file extension (.txt)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineFrmTest, PictureIsStretchedWithItsAspectFromTheTopLeft) {
    TWineCls wine = FullWine();
    // Smaller than the area both ways: it must be enlarged, not only shrunk.
    for (QSize size : {QSize(40, 20), QSize(20, 60)}) {
        wine.Image = WriteJpeg(size.width() > size.height() ? "wide.jpg" : "tall.jpg", size.width(),
                               size.height(), Qt::red);
        auto dialog = std::make_unique<TfrmWine>();
        dialog->LoadFromWine(wine);
        dialog->NotesPageControl->SetActivePage(dialog->ImageTabSheet);
        TImage* image = dialog->WineImage;
        const QSize area = image->size();
        ASSERT_GT(area.width(), 100);
        ASSERT_GT(area.height(), 100);

        const double scale =
            std::min(double(area.width()) / size.width(), double(area.height()) / size.height());
        const QRect dest = image->DestRect();
        EXPECT_EQ(dest.topLeft(), QPoint(0, 0)) << size.width();
        EXPECT_NEAR(dest.width(), size.width() * scale, 1.0);
        EXPECT_NEAR(dest.height(), size.height() * scale, 1.0);

        const QImage shown = image->grab().toImage();
        auto isRed = [&](int x, int y) {
            const QColor c = shown.pixelColor(x, y);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        EXPECT_TRUE(isRed(1, 1));
        EXPECT_TRUE(isRed(dest.right() - 1, dest.bottom() - 1));
        if (dest.right() + 2 < area.width()) {
            EXPECT_FALSE(isRed(dest.right() + 2, 1)) << "drawn beyond its scaled width";
        }
        if (dest.bottom() + 2 < area.height()) {
            EXPECT_FALSE(isRed(1, dest.bottom() + 2)) << "drawn beyond its scaled height";
        }
    }
}

TEST_F(WineFrmTest, MissingFileLeavesThePictureAreaAsItWas) {
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("label.jpg", 30, 50, Qt::blue);
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    const QImage shown = dialog->WineImage->Picture();

    wine.Image = Path("gone.jpg");
    dialog->LoadFromWine(wine);
    EXPECT_TRUE(dialog->WineImage->Visible());
    EXPECT_EQ(dialog->WineImage->Picture(), shown);

    dialog->DeleteImageAction->Execute();
    wine.Image = Path("also-gone.jpg");
    dialog->LoadFromWine(wine);
    EXPECT_FALSE(dialog->WineImage->Visible());
    TWineCls saved;
    dialog->SaveToWine(saved);
    EXPECT_EQ(saved.Image, Path("also-gone.jpg"));
}

TEST_F(WineFrmTest, DeleteButtonHidesThePictureAndOkStoresNoImage) {
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("label.jpg", 30, 50, Qt::blue);
    RunCommand(wine, [](TfrmWine& d) {
        d.NotesPageControl->SetActivePage(d.ImageTabSheet);
        EXPECT_TRUE(d.WineImage->isVisible());
        d.SpeedButton2->click();
        EXPECT_FALSE(d.WineImage->isVisible());
        EXPECT_EQ(ImageFileName, "");
        d.OKBtn->click();
    });
    EXPECT_EQ(wine.Image, "");
}

struct AddCase {
    const char* name;
    bool confirmed;     // the file dialog's answer
    const char* chosen; // the file name it returns, in the test folder
    QRgb picture;       // colour of the picture held afterwards
    const char* error;  // reported by the default error report, or nullptr
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class WineFrmAddPictureTest : public WineFrmTest, public ::testing::WithParamInterface<AddCase> {};

// The dialog starts showing a blue label; the add button runs the file dialog through its seam.
TEST_P(WineFrmAddPictureTest, AddButtonTakesTheChosenFile) {
    const AddCase& c = GetParam();
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("blue.jpg", 30, 50, Qt::blue);
    const std::string red = WriteJpeg("red.jpg", 30, 50, Qt::red);
    WriteFile("notes.txt", "not a picture");
    const std::string chosen = Path(c.chosen);
    const std::string expectedName = c.confirmed ? chosen : wine.Image;
    TOpenPictureDialog::SetExecuteHook([&](std::string& fileName) {
        fileName = chosen;
        return c.confirmed;
    });

    RunCommand(wine, [&](TfrmWine& d) {
        d.NotesPageControl->SetActivePage(d.ImageTabSheet);
        d.SpeedButton1->click();
        EXPECT_EQ(ImageFileName, expectedName);
        EXPECT_TRUE(d.WineImage->isVisible());
        const QImage picture = d.WineImage->Picture();
        ASSERT_FALSE(picture.isNull());
        const QColor colour = picture.pixelColor(15, 25);
        EXPECT_NEAR(colour.red(), qRed(c.picture), 40);
        EXPECT_NEAR(colour.blue(), qBlue(c.picture), 40);
        d.OKBtn->click();
    });

    EXPECT_EQ(wine.Image, expectedName);
    if (c.error) {
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].Text, c.error);
    } else {
        EXPECT_TRUE(m_boxes.Boxes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WineFrmAddPictureTest,
                         ::testing::Values(AddCase{"Cancelled", false, "red.jpg", qRgb(0, 0, 255), nullptr},
                                           AddCase{"OtherPicture", true, "red.jpg", qRgb(255, 0, 0), nullptr},
                                           AddCase{"MissingFile", true, "typed.jpg", qRgb(0, 0, 255),
                                                   nullptr},
                                           AddCase{"UnknownExtension", true, "notes.txt", qRgb(0, 0, 255),
                                                   "Unknown picture file extension (.txt)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineFrmTest, AddingAnUnreadablePictureToAHiddenAreaShowsItEmpty) {
    TWineCls wine = FullWine();
    const std::string text = WriteFile("notes.txt", "not a picture");
    TOpenPictureDialog::SetExecuteHook([&](std::string& fileName) {
        fileName = text;
        return true;
    });
    auto dialog = std::make_unique<TfrmWine>();
    dialog->LoadFromWine(wine);
    ASSERT_FALSE(dialog->WineImage->Visible());
    dialog->SpeedButton1->click();
    EXPECT_TRUE(dialog->WineImage->Visible());
    EXPECT_TRUE(dialog->WineImage->Picture().isNull());
    EXPECT_EQ(ImageFileName, text);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Type, mtError);
}

// The real file dialog, found as the active modal widget: a typed name of a file that does not
// exist is taken, and the picture stays as it was.
TEST_F(WineFrmTest, TypedNameOfAMissingFileInTheFileDialogIsStored) {
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("blue.jpg", 30, 50, Qt::blue);
    const std::string typed = Path("typed-label.jpg");
    bool answered = false;
    RunCommand(wine, [&](TfrmWine& d) {
        const QImage before = d.WineImage->Picture();
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(QString::fromStdString(typed));
            QTest::keyClick(nameEdit, Qt::Key_Return);
            answered = true;
        });
        d.SpeedButton1->click();
        EXPECT_TRUE(answered);
        EXPECT_EQ(ImageFileName, typed);
        EXPECT_EQ(d.WineImage->Picture(), before);
        d.OKBtn->click();
    });
    EXPECT_EQ(wine.Image, typed);
}

// The file dialog opens at the wine's picture, in its folder; a wine without one opens where the
// last picture was picked.
TEST_F(WineFrmTest, ThePictureDialogStartsAtThePictureElseWhereTheLastOneWasPicked) {
    QDir(m_dir.path()).mkpath(QStringLiteral("cellar"));
    QDir(m_dir.path()).mkpath(QStringLiteral("labels"));
    TWineCls wine = FullWine();
    wine.Image = WriteJpeg("cellar/blue.jpg", 30, 50, Qt::blue);
    const std::string picked = Path("labels/new.jpg");
    struct Seen {
        QString folder;
    };
    const auto pick = [&](TfrmWine& d, const std::string& typed, Seen& seen) {
        QTimer::singleShot(0, [&, typed] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            seen.folder = files->directory().absolutePath();
            auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(QString::fromStdString(typed));
            QTest::keyClick(nameEdit, Qt::Key_Return);
        });
        d.SpeedButton1->click();
        d.OKBtn->click();
    };
    Seen first, second;
    RunCommand(wine, [&](TfrmWine& d) { pick(d, picked, first); });
    EXPECT_EQ(first.folder, QString::fromStdString(Path("cellar")));
    EXPECT_EQ(wine.Image, picked);

    TWineCls another = FullWine();
    another.Image.clear();
    RunCommand(another, [&](TfrmWine& d) { pick(d, Path("labels/other.jpg"), second); });
    EXPECT_EQ(second.folder, QString::fromStdString(Path("labels")));
}

TEST_F(WineFrmTest, SecondDialogShowsOnlyItsOwnPicture) {
    TWineCls first = FullWine();
    first.Image = WriteJpeg("first.jpg", 30, 50, Qt::blue);
    RunCommand(first, [](TfrmWine& d) {
        EXPECT_FALSE(d.WineImage->Picture().isNull());
        d.CancelBtn->click();
    });

    for (const std::string& image : {std::string(), Path("gone.jpg")}) {
        TWineCls second = FullWine();
        second.Image = image;
        RunCommand(second, [&](TfrmWine& d) {
            EXPECT_TRUE(d.WineImage->Picture().isNull()) << image;
            EXPECT_EQ(ImageFileName, image);
            d.OKBtn->click();
        });
        EXPECT_EQ(second.Image, image);
    }
}

} // namespace
