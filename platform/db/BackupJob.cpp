#include "platform/db/BackupJob.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"
#include "platform/db/FbServices.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

// Everything the thread touches lives here, so that it may outlive the job that started it: an
// abandoned thread finishes (or the process ends) on its own.
struct TBackupJob::TShared {
    enum { Running, Committing, Abandoned };
    // Either the thread puts the new file in place or the job is abandoned, never both.
    std::atomic<int> State{Running};
    std::atomic<bool> Stop{false};
    mutable std::mutex Lock;
    std::condition_variable Ended;
    bool Finished = false;
    bool Succeeded = false;
    std::string Failure;
    std::string LastLine;
    int Lines = 0;
    std::string Temporary;

    void End(bool succeeded, const std::string& failure) {
        std::lock_guard<std::mutex> guard(Lock);
        Finished = true;
        Succeeded = succeeded;
        Failure = failure;
        Ended.notify_all();
    }
};

namespace {

void RunBackup(FbClient& client, const std::string& database, const std::string& target, bool verbose,
               const std::shared_ptr<TBackupJob::TShared>& shared) {
    try {
        TReplacingFile out(target);
        {
            std::lock_guard<std::mutex> guard(shared->Lock);
            shared->Temporary = out.TemporaryPath();
        }
        // Abandoned before the file was known: nothing to remove but ours.
        if (shared->Stop)
            throw EServiceAbandoned();
        out.CloseForOthers();
        {
            FbServices services(client);
            services.StopWhen(&shared->Stop);
            FbServices::TOutputLine lines;
            if (verbose)
                lines = [&shared](const std::string& line) {
                    std::lock_guard<std::mutex> guard(shared->Lock);
                    shared->LastLine = line;
                    ++shared->Lines;
                };
            services.Backup(database, out.TemporaryPath(), lines);
        }
        // The service has ended without an error; the file it leaves must be there too.
        std::error_code ec;
        if (std::filesystem::file_size(out.TemporaryPath(), ec) == 0 || ec)
            throw Exception("the backup " + target + " was not written");
        int running = TBackupJob::TShared::Running;
        if (!shared->State.compare_exchange_strong(running, TBackupJob::TShared::Committing))
            throw EServiceAbandoned();
        out.Commit();
        shared->End(true, "");
    } catch (const EServiceAbandoned&) {
        shared->End(false, "abandoned");
    } catch (const std::exception& e) {
        shared->End(false, e.what());
    }
}

} // namespace

TBackupJob::TBackupJob(FbClient& client, const std::string& database, const std::string& target, bool verbose)
    : m_target(target), m_shared(std::make_shared<TShared>()) {
    std::thread(RunBackup, std::ref(client), database, target, verbose, m_shared).detach();
}

TBackupJob::~TBackupJob() {
    Abandon();
}

bool TBackupJob::Finished() const {
    std::lock_guard<std::mutex> guard(m_shared->Lock);
    return m_shared->Finished;
}

bool TBackupJob::Succeeded() const {
    std::lock_guard<std::mutex> guard(m_shared->Lock);
    return m_shared->Succeeded;
}

std::string TBackupJob::Failure() const {
    std::lock_guard<std::mutex> guard(m_shared->Lock);
    return m_shared->Failure;
}

std::string TBackupJob::LastLine() const {
    std::lock_guard<std::mutex> guard(m_shared->Lock);
    return m_shared->LastLine;
}

int TBackupJob::Lines() const {
    std::lock_guard<std::mutex> guard(m_shared->Lock);
    return m_shared->Lines;
}

bool TBackupJob::Abandon() {
    int running = TShared::Running;
    if (!m_shared->State.compare_exchange_strong(running, TShared::Abandoned))
        return running == TShared::Abandoned;
    std::string temporary;
    {
        std::lock_guard<std::mutex> guard(m_shared->Lock);
        m_shared->Stop = true;
        temporary = m_shared->Temporary;
    }
    // The service may still be writing it: on a POSIX system the bytes then go nowhere.
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return true;
}

void TBackupJob::Wait() const {
    std::unique_lock<std::mutex> guard(m_shared->Lock);
    m_shared->Ended.wait(guard, [this] { return m_shared->Finished; });
}
