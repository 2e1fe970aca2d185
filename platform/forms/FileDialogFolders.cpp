#include "platform/forms/FileDialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
std::string& LastFolder(TFileKind kind) {
    static std::string pictures, documents;
    return kind == TFileKind::fkPicture ? pictures : documents;
}

QString Local(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}
} // namespace

std::string FileDialogFolder(TFileKind kind) {
    const std::string& last = LastFolder(kind);
    if (!last.empty() && QFileInfo(Local(last)).isDir())
        return last;
    const auto location =
        kind == TFileKind::fkPicture ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation;
    // Without a user-dirs file Qt answers ~/Pictures or ~/Documents, which may not exist.
    const QString own = QStandardPaths::writableLocation(location);
    if (!own.isEmpty() && QFileInfo(own).isDir())
        return Local(own);
    return Local(QDir::homePath());
}

std::string FileDialogStart(TFileKind kind, const std::string& fileName) {
    if (!fileName.empty()) {
        const QFileInfo given(Local(fileName));
        if (given.isAbsolute() && given.dir().exists())
            return fileName;
    }
    const QString folder = Local(FileDialogFolder(kind));
    if (fileName.empty())
        return Local(folder);
    return Local(QDir(folder).filePath(QFileInfo(Local(fileName)).fileName()));
}

void RememberFileDialogFolder(TFileKind kind, const std::string& chosen) {
    if (chosen.empty())
        return;
    const QFileInfo info(Local(chosen));
    LastFolder(kind) = Local(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}
