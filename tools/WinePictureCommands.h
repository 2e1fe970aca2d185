#pragma once

// The database tool's picture commands: copying the picture files the wines name into the journal,
// and writing the kept pictures out into a folder.

#include <string>
#include <vector>

/// Usage lines and explanations of the commands, for the tool's --help.
extern const char* const kPictureCommandsUsage;
extern const char* const kPictureCommandsHelp;

/// True when `command` is "pictures".
bool IsPictureCommand(const std::string& command);

/// Runs "pictures import|export ..." (args[0] is "pictures"); the tool's exit status (0 done,
/// 1 failed, 2 a mistake in the command line).
int RunPictureCommand(const std::vector<std::string>& args);
