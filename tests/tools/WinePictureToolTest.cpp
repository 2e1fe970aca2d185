// The database tool's pictures: copied into the journal from the files the wines name, written out
// named after the wines, and moved to another journal with a CSV export and its folder.

#include "WineDbFile.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/WinePictures.h"
#include "tests/tools/ToolRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Label(QColor colour) {
    QImage image(50, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WinePictureToolTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }
    std::string Std(const QString& name) const { return Path(name).toStdString(); }
    void Write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The files of a folder, sorted.
    QStringList Files(const QString& folder) { return QDir(Path(folder)).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
};

TEST_F(WinePictureToolTest, PicturesTravelWithTheCsvExportAndItsFolder) {
    Write("labels/barolo.png", Label(Qt::red));
    Write("labels/chablis.png", Label(Qt::red)); // the same bytes under another name
    Write("labels/barolo back.png", Label(Qt::blue));
    {
        WineDbFile journal(Std("j.fdb"));
        journal.Insert(
            {SeedId(1), "Barolo Riserva", "Red", "", "", "", "", "", "", {}, {}, Std("labels/barolo.png")});
        journal.Insert(
            {SeedId(2), "Chablis", "White", "", "", "", "", "", "", {}, {}, Std("labels/chablis.png")});
        journal.Insert({SeedId(3), "Tavel", "Rose", "", "", "", "", "", "", {}, {}, Std("labels/tavel.png")});
    }
    TRun run = RunTool({"pictures", "import", Path("j.fdb")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Missing: " + Std("labels/tavel.png")), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("1 picture copied, 1 already kept, 1 missing, 0 refused."), std::string::npos)
        << run.Out;
    {
        // A back label, as the editor keeps one.
        auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), Std("j.fdb"),
                                        "SYSDBA", "");
        {
            FbTransaction tra(*att);
            TPictureStore(*att, tra).KeepFile(SeedId(1), kBackLabel, Std("labels/barolo back.png"));
            tra.Commit();
        }
        att->Detach();
    }

    ASSERT_TRUE(QDir().mkpath(Path("move")));
    run = RunTool({"export", Path("j.fdb"), Path("move/wines.csv"), "--pictures", Path("move/pictures")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Files("move/pictures"),
              (QStringList{"Barolo Riserva - back.png", "Barolo Riserva.png", "Chablis.png"}));
    const QList<QByteArray> lines = Contents(Path("move/wines.csv")).split('\n');
    EXPECT_TRUE(lines[0].endsWith(",PICTURE,BACK_PICTURE\r")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(",Barolo Riserva.png,Barolo Riserva - back.png\r"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",,\r")) << lines[3].toStdString();

    // On the other computer the label files are gone; the folder beside the CSV brings them.
    ASSERT_TRUE(QDir(Path("labels")).removeRecursively());
    ASSERT_EQ(RunTool({"create", Path("new.fdb")}).ExitCode, 0);
    run = RunTool({"import", Path("new.fdb"), Path("move/wines.csv"), "--pictures", Path("move/pictures")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("2 pictures copied, 1 already kept, 0 missing, 0 refused."), std::string::npos)
        << run.Out;
    run = RunTool({"pictures", "export", Path("new.fdb"), Path("back")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Exported 3 pictures to " + Std("back") + ".\n");
    EXPECT_EQ(Files("back"), Files("move/pictures"));
    EXPECT_EQ(Contents(Path("back/Barolo Riserva.png")), Label(Qt::red));
    EXPECT_EQ(Contents(Path("back/Barolo Riserva - back.png")), Label(Qt::blue));
    EXPECT_EQ(Contents(Path("back/Chablis.png")), Label(Qt::red));

    // The wines read back exactly, with or without the pictures: the picture columns never land
    // in a wine's memo.
    ASSERT_EQ(RunTool({"create", Path("plain.fdb")}).ExitCode, 0);
    ASSERT_EQ(RunTool({"import", Path("plain.fdb"), Path("move/wines.csv")}).ExitCode, 0);
    for (const char* journal : {"j.fdb", "new.fdb", "plain.fdb"})
        ASSERT_EQ(RunTool({"export", Path(journal), Path(QString(journal) + ".csv")}).ExitCode, 0) << journal;
    EXPECT_EQ(Contents(Path("new.fdb.csv")), Contents(Path("j.fdb.csv")));
    EXPECT_EQ(Contents(Path("plain.fdb.csv")), Contents(Path("j.fdb.csv")));
    EXPECT_EQ(RunTool({"pictures", "export", Path("plain.fdb"), Path("none")}).Out,
              "Exported 0 pictures to " + Std("none") + ".\n");
}

TEST_F(WinePictureToolTest, MistakesInThePictureOptionsAreUsageErrors) {
    ASSERT_EQ(RunTool({"create", Path("j.fdb")}).ExitCode, 0);
    const QStringList mistakes[] = {
        {"pictures"},
        {"pictures", "print", Path("j.fdb")},
        {"pictures", "import"},
        {"pictures", "export", Path("j.fdb")},
        {"export", Path("j.fdb"), Path("w.csv"), "--pictures"},
        {"export", Path("j.fdb"), Path("w.html"), "--format", "html", "--pictures", Path("p")},
        {"backup", Path("j.fdb"), Path("j.fbk"), "--pictures", Path("p")},
    };
    for (const QStringList& args : mistakes) {
        const TRun run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString() << ": " << run.Err;
        EXPECT_NE(run.Err.find("winedb --help"), std::string::npos) << args.join(' ').toStdString();
    }
    const TRun help = RunTool({"--help"});
    EXPECT_NE(help.Out.find("winedb pictures import <journal.fdb>"), std::string::npos);
    EXPECT_NE(help.Out.find("winedb pictures export <journal.fdb> <folder>"), std::string::npos);
    EXPECT_NE(help.Out.find("[--pictures DIR]"), std::string::npos);
}

} // namespace
