#pragma once

// The settings file of the test program (named after it), for tests that give the program its
// settings or check what it saved.

#include "settings/FrmSettings.h"
#include "tests/support/TextFiles.h"

#include <string>

inline std::string Ini() {
    return TFrmSettings::FileName();
}
inline void RemoveIni() {
    RemovePath(Ini());
}
inline void PutIni(const std::string& content) {
    WriteTextFile(Ini(), content);
}
inline std::string IniText() {
    return ReadTextFile(Ini());
}
