#!/usr/bin/env bash
# Installs what building and running need, builds the program and the tool only, and starts the journal
# on a sample database beside the executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" KorvaneJournal winedb
bin="$root/build/app"
if [ ! -f "$bin/Wines.fdb" ]; then
  "$root/build/tools/winedb" create "$bin/Wines.fdb" --wines 200
fi
exec "$bin/KorvaneJournal"
