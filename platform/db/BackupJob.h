#pragma once

// A backup in gbak's format of a database that this process has open, made by the embedded
// services manager on a thread of its own: the thread that starts it never waits for it, and may
// give it up at any moment.

#include <memory>
#include <string>

struct FbClient;

class TBackupJob {
public:
    /// Starts backing `database` (a file of the embedded engine) up into `target`, through a new
    /// file beside it that takes its place only when the backup is complete (SafeFiles'
    /// TReplacingFile): a failure leaves whatever was at `target` as it was. `verbose` asks the
    /// service for its progress lines (LastLine).
    TBackupJob(FbClient& client, const std::string& database, const std::string& target, bool verbose);
    /// Abandons the backup when it still runs.
    ~TBackupJob();
    TBackupJob(const TBackupJob&) = delete;
    TBackupJob& operator=(const TBackupJob&) = delete;

    const std::string& Target() const { return m_target; }
    /// The backup has ended: complete and in place, failed or abandoned.
    bool Finished() const;
    /// Finished, and `target` holds the new backup.
    bool Succeeded() const;
    /// Why it failed (the engine's or the file system's words); empty while it runs or after success.
    std::string Failure() const;
    /// The service's latest progress line ("writing data for table WINES") and how many it has said.
    std::string LastLine() const;
    int Lines() const;
    /// Gives the backup up without waiting for it: the service stops being read, the new file is
    /// removed, and `target` stays as it was. A file the service makes after that has this
    /// process's id in its name (".NAME.writing-PID") and is removed by RemoveLeftovers once the
    /// process has ended. False when it was too late: the backup is complete, or is being put in
    /// place and soon Succeeded.
    bool Abandon();
    /// Blocks until Finished (a tool, a measurement).
    void Wait() const;

    struct TShared;

private:
    std::string m_target;
    std::shared_ptr<TShared> m_shared;
};
