#pragma once

// Text helpers the main window's files share.

#include <string>

/// `text` with its line breaks made blanks: an engine's reason in the status bar's one line.
std::string OneLine(std::string text);
