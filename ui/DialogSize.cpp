#include "ui/DialogSize.h"

#include "settings/FrmSettings.h"

#include <QDialog>
#include <algorithm>
#include <exception>

void KeepDialogSize(QDialog* dialog) {
    const std::string section = dialog->objectName().toStdString();
    try {
        TFrmSettings settings;
        settings.Section = settings.SectionPrefix + section;
        settings.ReadFormSettings();
        if (settings.Width > 0 && settings.Height > 0) {
            const QSize least = dialog->minimumSizeHint();
            dialog->resize(std::max(settings.Width, least.width()),
                           std::max(settings.Height, least.height()));
        }
    } catch (const std::exception&) {
        // A settings file that cannot be read leaves the dialog at the size its texts need.
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, section] {
        try {
            TFrmSettings settings;
            settings.Section = settings.SectionPrefix + section;
            settings.ReadFormSettings();
            settings.Width = dialog->width();
            settings.Height = dialog->height();
            settings.WriteFormSettings();
        } catch (const std::exception&) {
            // Only the dialog's size is lost; the editor says once a run that the file cannot be
            // written.
        }
    });
}
