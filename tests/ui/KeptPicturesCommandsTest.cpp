// The label pictures kept in the journal, through the window as the user meets them: the editor
// shows a picture whose file was removed, keeps a back label, says when a picture was stored
// scaled down; File > Keep Pictures in the Journal... copies and reports; the export writes the
// pictures beside the CSV and the import brings them back.

#include "CommandsFixture.h"
#include "TextFiles.h"
#include "platform/forms/Button.h"
#include "platform/forms/OpenPictureDialog.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/TabSheet.h"
#include "ui/CellarViews.h"
#include "ui/KeepPictures.h"
#include "ui/WineTransfer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class KeptPicturesTest : public CommandsTest {
protected:
    void TearDown() override {
        TOpenPictureDialog::SetExecuteHook({});
        TWineTransfer::SetFileDialogHook({});
        CommandsTest::TearDown();
    }

    // A picture file of one colour in `dir`.
    static std::string Picture(const fs::path& dir, const char* name, QColor colour, QSize size = {40, 60}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    static std::string KeyOf(const std::string& path) {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    }

    // The next picture dialog answers `file`.
    static void Choose(const std::string& file) {
        TOpenPictureDialog::SetExecuteHook([file](std::string& name) {
            name = file;
            return true;
        });
    }

    void GoTo(const std::string& name) {
        ASSERT_TRUE(Cds().Locate("Wine", name, loPartialKey)) << name;
        StartedProgram::ProcessEvents();
    }

    void Restart(const WineDbFile& db) {
        m_program->Exit();
        m_program.reset();
        m_app.reset();
        NewApplication();
        Start(db);
    }

    // Edits the current wine: `drive` sees the editor on its picture tab and ends it.
    void Edit(const std::function<void(TfrmWine&)>& drive) {
        ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                                  [&](TfrmWine& editor) {
                                      editor.NotesPageControl->SetActivePage(editor.ImageTabSheet);
                                      drive(editor);
                                  }));
    }

    static bool Shows(const TImage* image, QColor colour) {
        const QImage& picture = image->Picture();
        if (!image->isVisible() || picture.isNull())
            return false;
        const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        return std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
               std::abs(c.blue() - colour.blue()) < 40;
    }

    static std::vector<std::string> Links(const WineDbFile& db) {
        return db.Query("SELECT W.WINE, L.ROLE, L.PICTURE_ID FROM WINE_PICTURES L JOIN WINES W ON W.ID = "
                        "L.WINE_ID ORDER BY W.WINE, L.ROLE");
    }

    std::string LastBox() const { return m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().Text; }
};

// The label is chosen and the journal closed; the file goes (a tidy-up of Downloads); the next start
// still shows it, from the journal, and says so; OK keeps the path and the kept copy.
TEST_F(KeptPicturesTest, APictureShowsFromTheJournalAfterItsFileIsRemoved) {
    WineDbFile db(kCellar);
    Start(db);
    const std::string label = Picture(db.Dir(), "label.png", Qt::red);
    const std::string key = KeyOf(label);
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    Choose(label);
    ASSERT_NO_FATAL_FAILURE(Edit([](TfrmWine& editor) {
        editor.SpeedButton1->click();
        EXPECT_TRUE(Shows(editor.WineImage, Qt::red));
        EXPECT_FALSE(editor.PictureNoteLabel->isVisible()) << editor.PictureNoteLabel->Caption();
        editor.OKBtn->click();
    }));
    EXPECT_EQ(Links(db), (std::vector<std::string>{"Barolo|front|" + key}));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << LastBox();

    ASSERT_NO_FATAL_FAILURE(Restart(db));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(label)));
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    std::string note;
    ASSERT_NO_FATAL_FAILURE(Edit([&](TfrmWine& editor) {
        EXPECT_TRUE(Shows(editor.WineImage, Qt::red));
        EXPECT_TRUE(editor.PictureNoteLabel->isVisible());
        note = editor.PictureNoteLabel->Caption();
        editor.OKBtn->click();
    }));
    EXPECT_EQ(note, "The file " + label + " is missing; the copy kept in the journal is shown.");
    EXPECT_EQ(db.Query("SELECT IMAGE FROM WINES WHERE WINE = 'Barolo'"), (std::vector<std::string>{label}));
    EXPECT_EQ(Links(db), (std::vector<std::string>{"Barolo|front|" + key}));
}

// The back label is kept beside the front, shows next time from the journal once its file is gone,
// goes to the printed card, and goes from the journal when removed.
TEST_F(KeptPicturesTest, TheBackLabelIsKeptShownAndRemoved) {
    WineDbFile db(kCellar);
    Start(db);
    const std::string front = Picture(db.Dir(), "front.png", Qt::red);
    const std::string back = Picture(db.Dir(), "back.png", Qt::blue, {60, 40});
    const std::string backKey = KeyOf(back);
    const std::string card = (db.Dir() / "card.pdf").string();
    ASSERT_NO_FATAL_FAILURE(GoTo("Tavel"));
    ASSERT_NO_FATAL_FAILURE(Edit([&](TfrmWine& editor) {
        Choose(front);
        editor.SpeedButton1->click();
        Choose(back);
        editor.AddBackLabelBtn->click();
        EXPECT_TRUE(Shows(editor.WineImage, Qt::red));
        EXPECT_TRUE(Shows(editor.BackImage, Qt::blue));
        editor.OKBtn->click();
    }));
    EXPECT_EQ(Links(db), (std::vector<std::string>{"Tavel|back|" + backKey, "Tavel|front|" + KeyOf(front)}));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(back)));
    ASSERT_NO_FATAL_FAILURE(GoTo("Tavel"));
    ASSERT_NO_FATAL_FAILURE(Edit([&](TfrmWine& editor) {
        EXPECT_TRUE(Shows(editor.WineImage, Qt::red));
        EXPECT_TRUE(Shows(editor.BackImage, Qt::blue));
        EXPECT_EQ(editor.BackLabelFile(), back);
        EXPECT_EQ(editor.PictureNoteLabel->Caption(),
                  "The file " + back +
                      " of the back label is missing; the copy kept in the journal is shown.");
        // The card prints what the tab shows, the back label from the journal too.
        TCellarViews::PrintDialogHook = [card](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(card));
            return true;
        };
        editor.findChild<TButton*>("PrintCardBtn")->click();
        TCellarViews::PrintDialogHook = nullptr;
        editor.RemoveBackLabelBtn->click();
        editor.OKBtn->click();
    }));
    EXPECT_EQ(Links(db), (std::vector<std::string>{"Tavel|front|" + KeyOf(front)}));
    // Front tall, back wide, each scaled up for the paper.
    const std::string images = CommandOutput("pdfimages -list '" + card + "'");
    std::istringstream rows(images.substr(images.find('\n', images.find("----")) + 1));
    std::string sizes;
    for (std::string row; std::getline(rows, row);) {
        int page = 0, num = 0, width = 0, height = 0;
        if (std::sscanf(row.c_str(), "%d %d %*s %d %d", &page, &num, &width, &height) == 4)
            sizes += (width > height ? "wide " : "tall ");
    }
    EXPECT_EQ(sizes, "tall wide ") << images;
}

TEST_F(KeptPicturesTest, APictureTooLargeIsStoredScaledDownAndTheUserIsTold) {
    WineDbFile db(kCellar);
    Start(db);
    // Over 8,000 pixels on a side, yet small on disk.
    const std::string wide = Picture(db.Dir(), "panorama.png", Qt::darkGreen, {8400, 20});
    ASSERT_NO_FATAL_FAILURE(GoTo("Cava"));
    Choose(wide);
    ASSERT_NO_FATAL_FAILURE(Edit([](TfrmWine& editor) {
        editor.SpeedButton1->click();
        editor.OKBtn->click();
    }));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string said = LastBox();
    EXPECT_EQ(said.rfind("The picture " + wide + " was stored scaled down to ", 0), 0u) << said;
    const std::vector<std::string> size =
        db.Query("SELECT CAST(WIDTH AS VARCHAR(11)), CAST(HEIGHT AS VARCHAR(11)) FROM PICTURES");
    ASSERT_EQ(size.size(), 1u);
    const std::string width = size[0].substr(0, size[0].find('|'));
    EXPECT_LE(std::stoi(width), 8000);
    EXPECT_NE(said.find(width + " x "), std::string::npos) << said;
}

// Files of every kind a wine's IMAGE may name: one picture for two wines, a file that is gone,
// one that is no picture.
class KeepPicturesCommandTest : public KeptPicturesTest {
protected:
    void SetUp() override {
        KeptPicturesTest::SetUp();
        m_db = std::make_unique<WineDbFile>(std::vector<SeedWine>{});
        m_label = Picture(m_db->Dir(), "label.png", Qt::red);
        m_gone = (m_db->Dir() / "gone.jpg").string();
        m_text = (m_db->Dir() / "notes.png").string();
        std::ofstream(m_text) << "not a picture";
        const std::pair<const char*, std::string> wines[] = {{"Barolo", m_label},
                                                             {"Cava", m_label},
                                                             {"Chablis", m_gone},
                                                             {"Tavel", m_text},
                                                             {"Zinfandel", ""}};
        for (const auto& [name, image] : wines)
            m_db->Insert({.ID = "{" + std::string(name) + "}", .Wine = name, .Image = image});
        Start(*m_db);
    }

    std::unique_ptr<WineDbFile> m_db;
    std::string m_label, m_gone, m_text;
};

TEST_F(KeepPicturesCommandTest, TheFileItemCopiesEveryPictureAndReports) {
    ASSERT_NE(MainFrm->KeepPictures, nullptr);
    MainFrm->KeepPictures->KeepPictures1->Click();
    StartedProgram::ProcessEvents();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string said = LastBox();
    EXPECT_EQ(said.rfind(
                  "Keep Pictures in the Journal. 1 picture copied, 1 already kept, 1 missing, 1 refused.", 0),
              0u)
        << said;
    EXPECT_NE(said.find("Refused:\n" + m_text), std::string::npos) << said;
    EXPECT_NE(said.find("Missing:\n" + m_gone), std::string::npos) << said;
    EXPECT_EQ(MainFrm->findChild<QProgressDialog*>("KeepPicturesProgressDialog"), nullptr);
    EXPECT_EQ(Links(*m_db),
              (std::vector<std::string>{"Barolo|front|" + KeyOf(m_label), "Cava|front|" + KeyOf(m_label)}));
    EXPECT_EQ(m_db->Query("SELECT CAST(COUNT(*) AS VARCHAR(11)) FROM PICTURES"),
              (std::vector<std::string>{"1"}));

    // Again: nothing new to copy.
    m_boxes.Clear();
    MainFrm->KeepPictures->KeepPictures1->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(LastBox().rfind("Keep Pictures in the Journal. 0 pictures copied, 2 already kept, 1 missing, 1 "
                              "refused.",
                              0),
              0u)
        << LastBox();
}

TEST_F(KeepPicturesCommandTest, CancelStopsTheCopyAndTheSummarySaysHowFarItGot) {
    bool cancelled = false;
    QTimer::singleShot(0, [&] {
        if (auto* progress = MainFrm->findChild<QProgressDialog*>("KeepPicturesProgressDialog")) {
            cancelled = true;
            progress->cancel();
        }
    });
    MainFrm->KeepPictures->KeepPictures1->Click();
    StartedProgram::ProcessEvents();
    ASSERT_TRUE(cancelled);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string said = LastBox();
    EXPECT_NE(said.find("stopped before the end"), std::string::npos) << said;
    // What was copied before the Cancel stays: fewer than the whole run would have kept.
    EXPECT_LT(Links(*m_db).size(), 2u);
}

// The export's check box writes the pictures into a folder beside the CSV; importing the file into
// another journal brings them back.
TEST_F(KeptPicturesTest, PicturesTravelBesideTheCsv) {
    WineDbFile db(kCellar);
    Start(db);
    const std::string label = Picture(db.Dir(), "label.png", Qt::red);
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    Choose(label);
    ASSERT_NO_FATAL_FAILURE(Edit([](TfrmWine& editor) {
        editor.SpeedButton1->click();
        editor.OKBtn->click();
    }));
    const std::string csv = (db.Dir() / "moving.csv").string();
    TWineTransfer::SetFileDialogHook(
        [csv](bool, std::string& name, int& filter, TWineTransfer::TExportChecks& checks) {
            name = csv;
            filter = 0;
            checks.WithPictures = true;
            return true;
        });
    MainFrm->WineTransfer->ExportWinesAction->Execute();
    const std::string folder = TWineTransfer::PicturesFolder(csv);
    EXPECT_EQ(folder, (db.Dir() / "moving pictures").string());
    EXPECT_EQ(LastBox(), "Exported 6 wines to " + csv + ", their pictures to " + folder + ".");
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    WineDbFile other(std::vector<SeedWine>{});
    ASSERT_NO_FATAL_FAILURE(Restart(other));
    m_boxes.Clear();
    TWineTransfer::SetFileDialogHook([csv](bool, std::string& name, int&, TWineTransfer::TExportChecks&) {
        name = csv;
        return true;
    });
    MainFrm->WineTransfer->ImportWinesAction->Execute();
    StartedProgram::ProcessEvents();
    EXPECT_NE(LastBox().find("Pictures from " + folder + ": 1 picture copied"), std::string::npos)
        << LastBox();
    EXPECT_EQ(Links(other), (std::vector<std::string>{"Barolo|front|" + KeyOf(label)}));
}

} // namespace
