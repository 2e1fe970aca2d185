#include "platform/core/DynLib.h"

#include "platform/core/Exceptions.h"

#include <dlfcn.h>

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
