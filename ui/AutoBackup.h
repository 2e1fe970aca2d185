#pragma once

// Backups by themselves: once a day, while the program runs and its user is away from it, a backup
// of the open journal on a thread of its own into the automatic backups' folder, keeping the
// newest few. The Settings page switches them on and off and says how many stay.

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QEvent;
class TBackupJob;
class TCheckBox;
class TGroupBox;
class TLabel;
class TMainFrm;
class TSpinEdit;
class QTimer;

class TAutoBackup : public QObject {
    Q_OBJECT
public:
    /// Builds the Settings page's group (from the settings file) and starts looking. The form owns
    /// the object.
    explicit TAutoBackup(TMainFrm* form);
    /// A backup still running is abandoned: nobody waits for it, its new file goes.
    ~TAutoBackup() override;

    TGroupBox* AutoBackupGroupBox;
    TCheckBox* AutoBackupCheckBox; ///< "Back up daily"
    TLabel* KeepBackupsLabel;
    TSpinEdit* KeepBackupsSpinEdit; ///< how many of the newest stay

    /// How often it looks whether a backup is due, how long the user must have left the window
    /// alone, how old the newest backup may grow, and how long it waits after a failure.
    static inline int LookMs = 60'000;
    static inline int IdleMs = 120'000;
    static inline std::chrono::seconds Interval{24 * 60 * 60};
    static inline std::chrono::seconds RetryAfter{60 * 60};

    /// The folder the backups of the open journal go to; empty when none is open.
    std::string Folder() const;
    /// Starts one now, due or not, idle or not (switched off or with no journal open: nothing);
    /// true when one started.
    bool BackUpNow();
    /// A backup is running.
    bool Running() const { return m_job != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSettings();
    void Look();
    void Follow();
    void SaveSettings();

    TMainFrm* m_form;
    QTimer* m_look;
    QTimer* m_follow;
    std::unique_ptr<TBackupJob> m_job;
    std::string m_journal;
    std::chrono::steady_clock::time_point m_lastInput;
    std::optional<std::chrono::steady_clock::time_point> m_lastFailure;
    bool m_failureTold = false;
};
