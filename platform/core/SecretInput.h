#pragma once

// A secret typed on the terminal (a password) that does not show on the screen.

#include <string>

/// Writes `prompt` on standard error and reads a line from standard input, without its end ("\n"
/// or "\r\n"); empty at the end of the input. When standard input is a terminal, what is typed does
/// not show: its echo is off while the line is read (and back on should a signal end the process
/// then), and the line's end is written on standard error in place of the one typed.
std::string ReadSecretLine(const std::string& prompt);
