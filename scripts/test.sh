#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
# The tree keeps the checked-in formatting; a difference fails the run before anything is built.
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
# What the tests' processes would otherwise leave in /tmp (the embedded engine's lock files, Qt's
# runtime folder) goes into one scratch folder, removed at the end.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kj-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export FIREBIRD_LOCK=$scratch/firebird
mkdir -p "$FIREBIRD_LOCK"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$scratch}
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
# The same sources built for Windows, their tests run under Wine.
"$root/scripts/windows-check.sh"
