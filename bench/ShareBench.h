#pragma once

#include "platform/core/Exceptions.h"

#include <string>

class TResultTable;

/// A server the bench could not start (its package missing, no free port): the shared journal's
/// rows are then left out of a full run.
class EServerUnavailable : public Exception {
public:
    using Exception::Exception;
};

/// A private Firebird server on loopback, started by the project's script in a folder of its own
/// and stopped, its folder removed, when the object ends (also when a measure fails). It runs as
/// this user, so it serves the bench's journals where they lie.
class TPrivateServer {
public:
    /// Raises EServerUnavailable with the script's reason when the server does not start.
    explicit TPrivateServer(const std::string& dir);
    ~TPrivateServer();
    TPrivateServer(const TPrivateServer&) = delete;
    TPrivateServer& operator=(const TPrivateServer&) = delete;

    /// The path a client opens `file` by through this server ("localhost/PORT:file").
    std::string PathOf(const std::string& file) const;
    const std::string& Password() const { return m_password; }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_port;
    std::string m_password;
};

/// A journal shared at home, on the private server: how soon a save in one client shows in
/// another (two processes, each its own data module), what taking in one wine changed elsewhere
/// costs in a loaded journal, and a save in server mode against the same statements run plainly.
class TShareBench {
public:
    /// `journal` is a local file of `wines` wines that the program has not open; `folder` holds the
    /// server's own folder while it runs.
    TShareBench(const std::string& folder, const std::string& journal, int wines, TResultTable& results);
    void Run();

    /// The other client's side (`kj_bench --share-child PATH SERVER_DIR`): a data module on the
    /// served journal, printing "ready\tID" once loaded (the wine it shows) and then, each time that
    /// wine's supplier shows a new value after taking in others' changes, "seen\tVALUE\tNANOSECONDS"
    /// (the steady clock, which every process on the machine shares). Ends when its input closes.
    static int Child(const std::string& path, const std::string& serverDir);

private:
    std::string m_folder;
    std::string m_journal;
    int m_wines;
    TResultTable& m_results;
};
