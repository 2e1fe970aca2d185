#include "platform/forms/OpenPictureDialog.h"

#include "platform/forms/FileDialogFolders.h"
#include "platform/picture/PictureLoader.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {
TOpenPictureDialog::TExecuteHook& Hook() {
    static TOpenPictureDialog::TExecuteHook hook;
    return hook;
}

constexpr int kPreviewSize = 160;

void ShowPreview(QLabel* preview, const QString& path) {
    QImage picture;
    if (QFileInfo(path).isFile()) {
        try {
            picture = LoadPicture(path.toLocal8Bit().toStdString(), QSize(kPreviewSize, kPreviewSize));
        } catch (...) {
            // Not a picture the loader reads: no preview.
        }
    }
    if (picture.isNull()) {
        preview->setPixmap(QPixmap());
        preview->setText(QStringLiteral("(None)"));
        return;
    }
    const QImage scaled =
        picture.width() > kPreviewSize || picture.height() > kPreviewSize
            ? picture.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : picture;
    preview->setPixmap(QPixmap::fromImage(scaled));
}
} // namespace

TOpenPictureDialog::TOpenPictureDialog(QObject* owner) : QObject(owner) {}

TOpenPictureDialog::TExecuteHook TOpenPictureDialog::SetExecuteHook(TExecuteHook hook) {
    TExecuteHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool TOpenPictureDialog::Execute() {
    if (Hook())
        return Hook()(FileName);

    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLocal8Bit(PictureFileFilter()));
    // The picture's own folder when it still exists, else where pictures were last picked or the
    // user's Pictures folder. Nothing is selected there: a selection would win over a typed name.
    const QString start = QString::fromLocal8Bit(FileDialogStart(TFileKind::fkPicture, FileName));
    dialog.setDirectory(QFileInfo(start).isDir() ? start : QFileInfo(start).absolutePath());

    auto* preview = new QLabel(&dialog);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFixedSize(kPreviewSize + 10, kPreviewSize + 10);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    preview->setText(QStringLiteral("(None)"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    connect(&dialog, &QFileDialog::currentChanged, preview,
            [preview](const QString& path) { ShowPreview(preview, path); });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toLocal8Bit().toStdString();
    RememberFileDialogFolder(TFileKind::fkPicture, FileName);
    return true;
}
