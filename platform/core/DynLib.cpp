#include "platform/core/DynLib.h"

#include "platform/core/Exceptions.h"

#ifdef _WIN32
#include "platform/core/WinText.h"

#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32

TDynLib::TDynLib(const std::string& name) : m_name(name) {
    // No "cannot find the disk" box for a library on a drive that is gone: the caller reports it.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    m_handle = ::LoadLibraryW(ToWide(name).c_str());
    const DWORD error = ::GetLastError();
    ::SetErrorMode(oldMode);
    if (!m_handle)
        throw ELibraryError(name + ": " + SystemErrorMessage(error));
}

TDynLib::~TDynLib() {
    // The Firebird client keeps threads of its own: unloading it while they may still run is
    // unsafe, so the library stays loaded until exit.
}

void* TDynLib::Symbol(const char* symbol) const {
    FARPROC p = ::GetProcAddress(static_cast<HMODULE>(m_handle), symbol);
    if (!p)
        throw ELibraryError(m_name + ": " + symbol + ": " + SystemErrorMessage(::GetLastError()));
    return reinterpret_cast<void*>(p);
}

#else

TDynLib::TDynLib(const std::string& name) : m_name(name) {
    m_handle = ::dlopen(name.c_str(), RTLD_NOW);
    if (!m_handle) {
        const char* err = ::dlerror();
        throw ELibraryError(err ? err : ("cannot load " + name));
    }
}

TDynLib::~TDynLib() {
    // The Firebird client keeps threads and atexit handlers of its own: unloading it
    // while they may still run is unsafe, so the library stays mapped until exit.
}

void* TDynLib::Symbol(const char* symbol) const {
    ::dlerror();
    void* p = ::dlsym(m_handle, symbol);
    if (!p) {
        const char* err = ::dlerror();
        throw ELibraryError(err ? err : (m_name + ": missing " + symbol));
    }
    return p;
}

#endif
