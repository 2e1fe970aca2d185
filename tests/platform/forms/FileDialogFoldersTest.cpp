// Where file dialogs start: the user's own folders as the XDG user-dirs file names them, the home
// folder where they are missing, and the folder of the last file picked of the same kind.

#include "platform/forms/FileDialogFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A home folder of its own and a user-dirs file in its configuration folder, undone afterwards.
class FileDialogFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        Keep("HOME", m_oldHome);
        Keep("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toLocal8Bit());
        QDir(m_home.path()).mkpath(".config");
    }
    void TearDown() override {
        Restore("HOME", m_oldHome);
        Restore("XDG_CONFIG_HOME", m_oldConfig);
    }

    std::string Home(const QString& relative = QString()) const {
        return (relative.isEmpty() ? m_home.path() : m_home.filePath(relative)).toStdString();
    }
    void MakeFolder(const QString& relative) const { QDir(m_home.path()).mkpath(relative); }
    void WriteUserDirs(const QByteArray& text) const {
        QFile file(m_home.filePath(".config/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private:
    static void Keep(const char* name, std::optional<QByteArray>& old) {
        if (qEnvironmentVariableIsSet(name))
            old = qgetenv(name);
    }
    static void Restore(const char* name, const std::optional<QByteArray>& old) {
        if (old)
            qputenv(name, *old);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_home;
    std::optional<QByteArray> m_oldHome, m_oldConfig;
};

TEST_F(FileDialogFoldersTest, TheUsersOwnFoldersAsUserDirsNameThemElseHome) {
    MakeFolder("Bilder");
    WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(FileDialogFolder(TFileKind::fkPicture), Home("Bilder"));
    EXPECT_EQ(FileDialogFolder(TFileKind::fkDocument), Home()) << "a named folder that is missing";

    // Without a user-dirs file: the usual folder names, where they exist.
    QFile::remove(QString::fromStdString(Home(".config/user-dirs.dirs")));
    MakeFolder("Documents");
    EXPECT_EQ(FileDialogFolder(TFileKind::fkDocument), Home("Documents"));
    EXPECT_EQ(FileDialogFolder(TFileKind::fkPicture), Home()) << "no ~/Pictures";
}

TEST_F(FileDialogFoldersTest, APickedFileSetsWhereItsKindStartsUntilItsFolderIsGone) {
    MakeFolder("Pictures");
    MakeFolder("Labels/2020");
    RememberFileDialogFolder(TFileKind::fkPicture, Home("Labels/2020/label.jpg"));
    EXPECT_EQ(FileDialogFolder(TFileKind::fkPicture), Home("Labels/2020"));
    EXPECT_EQ(FileDialogFolder(TFileKind::fkDocument), Home()) << "the other kind is not moved";

    QDir(QString::fromStdString(Home("Labels"))).removeRecursively();
    EXPECT_EQ(FileDialogFolder(TFileKind::fkPicture), Home("Pictures"));
}

TEST_F(FileDialogFoldersTest, AStartingChoiceKeepsItsFolderOnlyWhereThatExists) {
    MakeFolder("Pictures");
    MakeFolder("Cellar");
    struct Case {
        std::string given, start;
    } cases[] = {
        {"", Home("Pictures")},
        {Home("Cellar/label.jpg"), Home("Cellar/label.jpg")}, // the file need not exist
        {Home("Gone/label.jpg"), Home("Pictures/label.jpg")},
        {"label.jpg", Home("Pictures/label.jpg")}, // relative: never the working folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogStart(TFileKind::fkPicture, c.given), c.start) << c.given;
}

} // namespace
