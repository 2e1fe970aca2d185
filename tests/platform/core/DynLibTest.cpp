// Loading a library at run time: a missing one is reported with the system loader's own words, so
// the user learns why the database client could not be used.

#include "platform/core/DynLib.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>
#include <string>

#ifdef _WIN32
#include "platform/core/WinText.h"

#include <windows.h>
#endif

namespace {

#ifdef _WIN32
const char* const kPresent = "kernel32.dll";
const char* const kPresentSymbol = "GetTickCount";
const char* const kMissing = "fbclient.dll";
#else
const char* const kPresent = "libc.so.6";
const char* const kPresentSymbol = "strlen";
const char* const kMissing = "libfbclient-no-such.so.2";
#endif

std::string LoadError(const std::string& name) {
    try {
        TDynLib lib(name);
    } catch (const ELibraryError& e) {
        return e.Message();
    }
    return "";
}

TEST(DynLibTest, MissingLibraryIsReportedWithTheLoadersMessage) {
    const std::string message = LoadError(kMissing);
    EXPECT_NE(message.find(kMissing), std::string::npos) << message;
#ifdef _WIN32
    // The system's text for "module not found", not a bare number.
    EXPECT_EQ(message, std::string(kMissing) + ": " + SystemErrorMessage(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(message.find("error 126"), std::string::npos) << message;
#else
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
#endif
}

TEST(DynLibTest, SymbolsOfALoadedLibrary) {
    TDynLib lib(kPresent);
    EXPECT_NE(lib.Symbol(kPresentSymbol), nullptr);
    try {
        lib.Symbol("no_such_entry_point");
        ADD_FAILURE() << "a missing entry point was found";
    } catch (const ELibraryError& e) {
        EXPECT_NE(e.Message().find("no_such_entry_point"), std::string::npos) << e.Message();
    }
}

} // namespace
