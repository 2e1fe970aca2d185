#include "ui/AutoBackup.h"

#include "platform/core/BackupFolder.h"
#include "platform/core/ProgramPlaces.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/BackupJob.h"
#include "platform/db/FbAttachment.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/SpinEdit.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/TabSheet.h"
#include "settings/FrmSettings.h"
#include "store/WineDM.h"
#include "ui/FormControls.h"
#include "ui/MainUnit.h"
#include "ui/MainUnitText.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <ctime>
#include <filesystem>

namespace {
const char* const kCheckedKey = "Checked";
const char* const kValueKey = "Value";
constexpr int kDefaultKeep = 7;
} // namespace

TAutoBackup::TAutoBackup(TMainFrm* form)
    : QObject(form), m_form(form), m_look(new QTimer(this)), m_follow(new QTimer(this)),
      m_lastInput(std::chrono::steady_clock::now()) {
    BuildSettings();
    QApplication::instance()->installEventFilter(this);
    connect(m_look, &QTimer::timeout, this, [this] { Look(); });
    m_look->start(LookMs);
    connect(m_follow, &QTimer::timeout, this, [this] { Follow(); });
}

TAutoBackup::~TAutoBackup() {
    QApplication::instance()->removeEventFilter(this);
}

void TAutoBackup::BuildSettings() {
    // Beside Database Path, in the room the designed page leaves at its top right.
    AutoBackupGroupBox =
        MakeGroupBox(m_form->SettingsTabSheet, "AutoBackupGroupBox", "Automatic Backups", 457, 16, 121, 73);
    AutoBackupCheckBox = Named(new TCheckBox(AutoBackupGroupBox), "AutoBackupCheckBox");
    AutoBackupCheckBox->SetCaption("Back up daily");
    AutoBackupCheckBox->SetBounds(12, 21, 100, 17);
    KeepBackupsLabel = MakeLabel(AutoBackupGroupBox, "KeepBackupsLabel", "Keep", 12, 47, akLeft | akTop);
    KeepBackupsLabel->SetBounds(12, 47, 30, 13);
    KeepBackupsSpinEdit = Named(new TSpinEdit(AutoBackupGroupBox), "KeepBackupsSpinEdit");
    KeepBackupsSpinEdit->SetBounds(48, 43, 57, kEditHeight);
    KeepBackupsSpinEdit->setRange(1, 99);
    KeepBackupsSpinEdit->setAccessibleName(QStringLiteral("Backups kept"));
    KeepBackupsSpinEdit->setToolTip(QStringLiteral("How many of the newest automatic backups stay"));
    AutoBackupCheckBox->setToolTip(
        QString::fromStdString("Once a day, while the program is idle, a backup of the journal goes to the "
                               "automatic backups' folder"));

    TFrmSettings settings;
    AutoBackupCheckBox->SetChecked(settings.ReadInteger(AutoBackupCheckBox->Name, kCheckedKey, 1) != 0);
    KeepBackupsSpinEdit->setValue(settings.ReadInteger(KeepBackupsSpinEdit->Name, kValueKey, kDefaultKeep));
    // Written when changed: a start that hands its journal over writes no settings.
    AutoBackupCheckBox->OnClick = [this](TObject*) { SaveSettings(); };
    connect(KeepBackupsSpinEdit, &QSpinBox::valueChanged, this, [this] { SaveSettings(); });
}

void TAutoBackup::SaveSettings() {
    TApplication::GuardCall([this] {
        TFrmSettings settings;
        settings.WriteInteger(AutoBackupCheckBox->Name, kCheckedKey, AutoBackupCheckBox->Checked() ? 1 : 0);
        settings.WriteInteger(KeepBackupsSpinEdit->Name, kValueKey, KeepBackupsSpinEdit->value());
    });
}

bool TAutoBackup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_lastInput = std::chrono::steady_clock::now();
        break;
    case QEvent::Close:
        // Closing waits for nothing: a backup under way is given up.
        if (watched == m_form)
            m_job.reset();
        break;
    default:
        break;
    }
    return false;
}

std::string TAutoBackup::Folder() const {
    if (!WineDataModule || !WineDataModule->WinesIBDatabase.Connected())
        return {};
    const std::string& journal = WineDataModule->WinesIBDatabase.DatabaseName;
    if (FbIsServerPath(journal))
        return {};
    return AutomaticBackupFolder(journal, IsPortable());
}

void TAutoBackup::Look() {
    using namespace std::chrono;
    if (m_job || !AutoBackupCheckBox->Checked() || m_form->Loading())
        return;
    const auto now = steady_clock::now();
    if (now - m_lastInput < milliseconds(IdleMs) || (m_lastFailure && now - *m_lastFailure < RetryAfter))
        return;
    const std::string folder = Folder();
    if (folder.empty())
        return;
    const auto newest = NewestBackupTime(folder, WineDataModule->WinesIBDatabase.DatabaseName);
    if (newest && std::time(nullptr) - *newest < Interval.count())
        return;
    BackUpNow();
}

bool TAutoBackup::BackUpNow() {
    const std::string folder = Folder();
    if (m_job || folder.empty() || !AutoBackupCheckBox->Checked())
        return false;
    m_journal = std::filesystem::absolute(WineDataModule->WinesIBDatabase.DatabaseName).string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // What a run that was killed left in the folder.
    RemoveLeftovers(folder, "writing");
    const std::string target =
        (std::filesystem::path(folder) / BackupFileName(m_journal, std::time(nullptr))).string();
    m_job = std::make_unique<TBackupJob>(WineDataModule->WinesIBDatabase.Client(), m_journal, target, false);
    m_follow->start(200);
    return true;
}

void TAutoBackup::Follow() {
    if (!m_job) {
        m_follow->stop();
        return;
    }
    if (!m_job->Finished())
        return;
    m_follow->stop();
    const std::unique_ptr<TBackupJob> job = std::move(m_job);
    if (job->Succeeded()) {
        m_lastFailure.reset();
        m_failureTold = false;
        // Only a complete new backup makes room: a failed one never costs an older one.
        RemoveOldBackups(std::filesystem::path(job->Target()).parent_path().string(), m_journal,
                         KeepBackupsSpinEdit->value());
        return;
    }
    m_lastFailure = std::chrono::steady_clock::now();
    if (m_failureTold)
        return;
    m_failureTold = true;
    const std::string reason = OneLine(job->Failure());
    m_form->StatusBar1->SetSimpleText("The automatic backup failed: " + reason);
    TApplication::Log("The automatic backup of " + m_journal + " failed: " + reason);
}
