#include "platform/core/Exceptions.h"

std::string FailureText(const std::string& command, const std::exception& failure) {
    return command.empty() ? std::string(failure.what()) : command + ". " + failure.what();
}

std::string FailureLine(const std::string& program, const std::exception& failure) {
    std::string line = program + ": " + failure.what();
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}
