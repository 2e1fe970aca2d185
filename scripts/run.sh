#!/usr/bin/env bash
# Installs what is missing, builds, and starts the journal on a sample database beside the executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
bin="$root/build/app"
if [ ! -f "$bin/Wines.fdb" ]; then
  "$root/build/tools/winedb" create "$bin/Wines.fdb" --wines 200
fi
exec "$bin/KorvaneJournal"
