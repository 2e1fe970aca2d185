#pragma once

#include <string>

/// A shared library loaded at run time; the OS-specific loading lives here only.
class TDynLib {
public:
    /// Loads `name`; raises ELibraryError with the loader's own message when it cannot.
    explicit TDynLib(const std::string& name);
    ~TDynLib();
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;

    /// Address of `symbol`; raises ELibraryError when missing.
    void* Symbol(const char* symbol) const;

private:
    void* m_handle = nullptr;
    std::string m_name;
};
