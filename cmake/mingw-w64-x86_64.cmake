# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the posix
# thread model, which std::thread and GoogleTest need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KJ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KJ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KJ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KJ_MINGW_PREFIX}-windres)

# Headers and libraries from the Windows sysroot (and prefixes added with CMAKE_FIND_ROOT_PATH),
# programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KJ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libstdc++, libgcc, winpthread) goes into each executable, so the
# programs run without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test executables run under Wine on the build machine.
find_program(KJ_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KJ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KJ_WINE})
endif()
