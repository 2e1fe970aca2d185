#!/usr/bin/env bash
# Cross-builds the half of the program that needs neither Qt nor a database (platform/core,
# platform/ini, platform/db, store, the database tool) for 64-bit Windows with MinGW-w64, and runs
# its tests under Wine. Tests labelled "database", "qt" or "glibc" are left out: Debian has neither a
# Qt 6 nor a Firebird client for Windows. Ends with a line "N passed, N failed" (CTest entries); fails
# when a test fails or a step does not finish in its time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" windows

build=$root/build-windows
gtest_prefix=$build/googletest
jobs=${KJ_JOBS:-2}
mkdir -p "$build"

# GoogleTest from Debian's sources, built by the same compiler as the tests that link it.
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
  timeout 300 cmake --build "$build/googletest-build" -j"$jobs" >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

# The Firebird client's headers are the same for every system; Debian's, on their own, since the
# rest of /usr/include is for Linux.
fb_include=$build/firebird-include
mkdir -p "$fb_include"
ln -sfn /usr/include/firebird "$fb_include/firebird"
ln -sfn /usr/include/ibase.h "$fb_include/ibase.h"

cmake -S "$root" -B "$build/project" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_FIND_ROOT_PATH="$gtest_prefix" \
  -DCMAKE_CXX_FLAGS="-isystem $fb_include" -DKJ_DATA_ONLY=ON >/dev/null

# What Windows lacks is named by label: "database" (a Firebird server or the embedded engine),
# "qt", and "glibc" (the C library's own calls). The tests without those labels are built and run,
# with the database tool.
labels='database|qt|glibc'
mapfile -t tests < <(cd "$build/project" && ctest -N -LE "$labels" | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+)$/\1/p')
if [ ${#tests[@]} -eq 0 ]; then
  echo "0 passed, 1 failed (no tests to run)"
  exit 1
fi
timeout 600 cmake --build "$build/project" -j"$jobs" --target winedb "${tests[@]}"

# A Wine prefix of its own, made afresh for each run, so nothing from an earlier run or from the
# user's own ~/.wine counts; the first start (wineboot) is bounded and kept quiet.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install Mono or Gecko
rm -rf "$WINEPREFIX"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
timeout 120 "$wine" wineboot --init >/dev/null 2>&1 || { echo "0 passed, 1 failed (wineboot did not finish)"; exit 1; }
timeout 60 "$wineserver" -w || true

cd "$build/project"
log=$build/ctest.log
status=0
echo "Under Wine: ${tests[*]}"
timeout 300 ctest -LE "$labels" --output-on-failure --timeout 300 -j"$jobs" 2>&1 | tee "$log" || status=$?
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
if [ -z "$summary" ]; then
  echo "0 passed, 1 failed (the Wine run did not finish)"
  exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
echo "$((total - failed)) passed, $failed failed"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
