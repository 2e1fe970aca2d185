#!/usr/bin/env bash
# Starts the real program built with a client library name that cannot be loaded: the start-up
# fails with the loader's message in an error box, which a person closes, and the exit code is 1.
set -uo pipefail
exe=${1:?program}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kj-missing-client.XXXXXX")
# The server picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 1 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=:$(head -n 1 "$scratch/display")

export DISPLAY=$display QT_QPA_PLATFORM=xcb
"$exe" &
pid=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name 'Korvanejournal' | head -n 1)
if [ -z "$box" ]; then
  echo "no error box appeared"; kill "$pid" 2>/dev/null; exit 1
fi
# With no window manager the keyboard goes to the window under the pointer.
xdotool mousemove --window "$box" 20 20
sleep 0.3
xdotool key Return
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not end after the error box"; kill -9 "$pid"; exit 1
fi
wait "$pid"; code=$?
if [ "$code" -ne 1 ]; then echo "exit code $code, expected 1"; exit 1; fi
echo "1 passed, 0 failed"
