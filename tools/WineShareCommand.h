#pragma once

// The database tool's command that puts a journal onto a Firebird server for several computers to
// share: share.

#include <string>
#include <vector>

/// Usage line and explanation of the command, for the tool's --help.
extern const char* const kShareCommandUsage;
extern const char* const kShareCommandHelp;

/// Where a journal on a server is: "HOST:PATH" or "HOST/PORT:PATH" split into the server's name
/// ("HOST" or "HOST/PORT", as the client library reaches it) and the path on the server.
struct TServerPlace {
    std::string Server;
    std::string Path;
};

/// Splits `place`; raises Exception when it names no server (a plain path, a drive letter) or no
/// path on it.
TServerPlace ParseServerPlace(const std::string& place);

/// True when `command` is this command.
bool IsShareCommand(const std::string& command);

/// Runs the command with its arguments (args[0] is "share"); the tool's exit status (0 done, 1
/// failed, 2 a mistake in the command line).
int RunShareCommand(const std::vector<std::string>& args);
