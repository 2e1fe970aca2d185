#pragma once

// The database tool's commands that take wines in and out: export, import, backup, restore.

#include <string>
#include <vector>

/// Usage lines and explanations of the commands, for the tool's --help.
extern const char* const kIoCommandsUsage;
extern const char* const kIoCommandsHelp;

class FbAttachment;

/// Gives the journal what this build keeps in its own tables before a command writes to it; a
/// journal that refuses goes on without (each command that reads the cellar says why).
void UpgradeBeforeWriting(FbAttachment& att);

/// True when `command` is one of these commands.
bool IsIoCommand(const std::string& command);

/// Runs the command in args[0] with its arguments; the tool's exit status (0 done, 1 failed, 2 a
/// mistake in the command line). Messages go to standard output and standard error.
int RunIoCommand(const std::vector<std::string>& args);
