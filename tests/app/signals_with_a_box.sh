#!/usr/bin/env bash
# A real process built on the platform layer gets SIGTERM while a box is open (over the main window,
# over a modal form, one that will not close, and one shown while the program tears itself down
# after an ordinary close): it ends within 3 s with exit code 0, its main form torn down.
# Usage: signals_with_a_box.sh <signal_probe>
set -uo pipefail
probe=${1:?signal_probe}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kj-signals.XXXXXX")
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
failures=0
passes=0

for case in box editor stubborn exit-box; do
  log=$scratch/$case.log
  out=$scratch/$case.out
  QT_QPA_PLATFORM=offscreen "$probe" "$case" "$log" >"$out" 2>"$scratch/$case.err" &
  pid=$!
  for _ in $(seq 1 100); do grep -qx open "$out" && break; sleep 0.1; done
  if ! grep -qx open "$out"; then
    echo "FAIL: $case: the box did not open"; failures=$((failures + 1)); kill -9 "$pid"; wait "$pid" 2>/dev/null
    continue
  fi
  sleep 0.2
  kill -TERM "$pid"
  for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $case: still running 3 s after SIGTERM"; failures=$((failures + 1))
    kill -9 "$pid"; wait "$pid" 2>/dev/null; pid=""
    continue
  fi
  wait "$pid"; code=$?; pid=""
  if [ "$code" -ne 0 ]; then
    echo "FAIL: $case: exit code $code"; failures=$((failures + 1))
  elif [ "$(cat "$log")" != $'destroyed\nended' ]; then
    echo "FAIL: $case: the tear-down did not run: $(cat "$log")"; failures=$((failures + 1))
  else
    echo "ok: $case"; passes=$((passes + 1))
  fi
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
