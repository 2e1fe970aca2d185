#pragma once

// Text helpers the main window's files share.

#include <string>

class Exception;

/// `text` with its line breaks made blanks: an engine's reason in the status bar's one line.
std::string OneLine(std::string text);

/// The message of a failure the data module kept; empty for none.
std::string Said(const Exception* failure);
