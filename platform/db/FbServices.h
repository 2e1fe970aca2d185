#pragma once

// The Firebird services manager of the loaded client library: backup and restore in the format
// the stock gbak tool reads and writes.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct FbClient;

namespace Firebird {
class IService;
}

class FbServices {
public:
    /// A line of the service's verbose output.
    using TOutputLine = std::function<void(const std::string& line)>;
    /// Fills up to `size` bytes of `buffer` with the next piece of a backup and returns how many; 0
    /// at its end. Raises what it likes: the restore stops with it.
    using TBackupReader = std::function<size_t(char* buffer, size_t size)>;

    /// Attaches to the service manager: `server` empty means the embedded engine of this process,
    /// otherwise a host name ("localhost"). Raises EIBError with the client's text.
    explicit FbServices(FbClient& client, const std::string& server = "", const std::string& user = "SYSDBA",
                        const std::string& password = "");
    ~FbServices();
    FbServices(const FbServices&) = delete;
    FbServices& operator=(const FbServices&) = delete;

    /// Backs the database at `database` up into `backupFile` (replaced when it exists) and waits
    /// until it is done. `verbose`, when given, receives the progress lines.
    void Backup(const std::string& database, const std::string& backupFile, const TOutputLine& verbose = {});

    /// Restores `backupFile` into a new database at `database` and waits until it is done. The
    /// restore goes into a new file beside `database` (".NAME.restoring-PID") that takes its place
    /// only when complete, so a failure leaves what was there untouched. An existing `database` is
    /// replaced only when `replace` is true, and never while a process has it open (attached
    /// embedded or through a server): that raises "DATABASE is open in another program; close it
    /// first", found out before the restore starts and again before the replacement. Leftovers of
    /// restores into the same folder whose process has ended are removed first; returns their paths.
    std::vector<std::string> Restore(const std::string& backupFile, const std::string& database, bool replace,
                                     const TOutputLine& verbose = {});

    /// Restores the backup that `read` hands over into a new database at `database`, a path on the
    /// service's computer, and waits until it is done. The service reads it as its standard input,
    /// so the backup need not be a file there. An existing `database` is never replaced: the
    /// service refuses it ("... already exists" or "File exists" in the EIBError).
    void RestoreFrom(const TBackupReader& read, const std::string& database);

    /// From now on an action under way gives up at its next look at the service once `stop` is set
    /// (nullptr: never): it raises EServiceAbandoned without waiting for the service, which goes on
    /// writing until it is done or the process ends. `stop` must outlive this object.
    void StopWhen(const std::atomic<bool>* stop) { m_stop = stop; }

private:
    // Starts the action in `spb` and reads the service's output until it ends.
    void Run(const std::vector<unsigned char>& spb, const TOutputLine& verbose);
    /// Asks the service for `items`, sending it `send` first (what it asked for: nothing, or a
    /// clumplet of its standard input); `buffer` takes the answer.
    void Query(const unsigned char* items, size_t count, std::vector<unsigned char>& buffer,
               const std::vector<unsigned char>& send = {});
    /// Asks the service until it says it no longer runs; `buffer` takes the answers.
    void WaitUntilStopped(std::vector<unsigned char>& buffer);

    void CheckStop() const;

    FbClient& m_client;
    Firebird::IService* m_service = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
};

/// An action of the services manager given up at the caller's request (FbServices::StopWhen).
class EServiceAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "the service's action was abandoned"; }
};

/// True once this process has attached to a services manager: it should end through
/// FbExitAfterServices.
bool FbServicesUsed();

/// Ends a process that used the embedded services manager with `code`, without running the exit
/// handlers: the client library's own handler unloads the engine, and unloading it while one of its
/// threads is still on its way out crashes the process now and then (Firebird 3.0.11, fbsvcmgr too,
/// and the engine's own shutdown call as well) after a backup or restore that went through. The
/// service has stopped and closed its files by then; the standard streams are flushed first.
[[noreturn]] void FbExitAfterServices(int code);
