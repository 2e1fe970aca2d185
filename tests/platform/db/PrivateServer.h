#pragma once

// A Firebird server instance of one test's own (scripts/firebird-server.sh), for tests that stop,
// freeze or kill it: the shared test server must not see that.

#include "tests/support/TextFiles.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/types.h>

struct PrivateServer {
    std::string dir;
    std::string password;
    std::string port;
    pid_t pid = 0;

    /// False when no server can be started here (the script or the server binary missing).
    bool Start() {
        const char* script = std::getenv("KJ_FBSERVER_SCRIPT");
        if (!script || !std::filesystem::exists("/usr/sbin/firebird"))
            return false;
        char tmpl[] = "/tmp/kjownXXXXXX";
        dir = ::mkdtemp(tmpl);
        m_script = script;
        if (std::system((m_script + " start " + dir + " >/dev/null 2>&1").c_str()) != 0)
            return false;
        password = ReadTextFile(dir + "/password");
        port = Line(dir + "/port");
        pid = static_cast<pid_t>(std::stol(Line(dir + "/server.pid")));
        return true;
    }
    ~PrivateServer() {
        if (pid)
            ::kill(pid, SIGCONT);
        if (!m_script.empty())
            std::system((m_script + " stop " + dir + " >/dev/null 2>&1").c_str());
    }
    /// "localhost/PORT:DIR/name".
    std::string Path(const std::string& name) const { return "localhost/" + port + ":" + dir + "/" + name; }

    void Freeze() const { ::kill(pid, SIGSTOP); }
    void Thaw() const { ::kill(pid, SIGCONT); }

private:
    static std::string Line(const std::string& path) {
        std::string text = ReadTextFile(path);
        return text.substr(0, text.find('\n'));
    }
    std::string m_script;
};
