#!/usr/bin/env bash
# A second start on a journal that the program has open: the second process shows its one message
# and no main window, ends with exit code 0 once the message is answered without writing the
# settings, and the first window is brought forward (it has the keyboard afterwards). Needs Xvfb and xdotool: the windows are real.
# Usage: second_start.sh <KorvaneJournal> <winedb>
set -uo pipefail
program_built=${1:?program}
winedb=${2:?winedb}
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: Xvfb or xdotool missing"; exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kj-second-start.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

# A copy in a folder of its own keeps its settings beside itself.
mkdir -p "$scratch/bin" "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
cp "$program_built" "$scratch/bin/KorvaneJournal"
journal=$scratch/Wines.fdb
"$winedb" create "$journal" --wines 5 >/dev/null || { echo "FAIL: winedb create"; exit 1; }
printf '[DatabasePathEdit]\nText=%s\n[MainPageControl]\nActivePageIndex=0\n' "$journal" \
  >"$scratch/bin/KorvaneJournal.INI"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$scratch/display")

start() { # start <name>; sets $pid
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$scratch/bin/KorvaneJournal" >"$scratch/$1.out" 2>"$scratch/$1.err" &
  pid=$!
  pids+=("$pid")
}
main_windows_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Korvane Duze Vidizod$' 2>/dev/null; }

start first
first=$pid
first_window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$first" --name '^Korvane Duze Vidizod$' | head -n 1)
[ -n "$first_window" ] || { echo "FAIL: the first window did not appear"; exit 1; }
# The window answers for its journal once the journal is open: it listens on a local socket then.
claimed() { ss -xlp 2>/dev/null | grep -q "pid=$first,"; }
if command -v ss >/dev/null; then
  for _ in $(seq 1 200); do claimed && break; sleep 0.1; done
else
  for _ in $(seq 1 100); do compgen -G "$scratch/run/firebird/*" >/dev/null && break; sleep 0.1; done
  sleep 1
fi

cp "$scratch/bin/KorvaneJournal.INI" "$scratch/settings-before"
start second
second=$pid
box=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$second" --name '^Korvanejournal$' | head -n 1)
if [ -z "$box" ]; then
  fail "the second start showed no message"
else
  pass "the second start says where the journal is open"
  [ -z "$(main_windows_of "$second")" ] || fail "the second start shows a main window of its own"
  [ "$(xdotool getwindowfocus)" == "$box" ] || fail "the message does not have the keyboard"
  # With no window manager the keyboard goes to the window under the pointer.
  xdotool mousemove --window "$box" 20 20
  sleep 0.3
  xdotool key Return
fi
for _ in $(seq 1 30); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then
  fail "the second start still runs 3 s after its message"
  kill -9 "$second"; wait "$second" 2>/dev/null
else
  wait "$second"; code=$?
  if [ "$code" -eq 0 ]; then pass "the second start ends with exit code 0"; else fail "the second start: exit code $code"; fi
fi
if grep -qi "lock\|Cannot connect" "$scratch/second.err"; then
  fail "the second start met the engine's lock: $(cat "$scratch/second.err")"
fi
cmp -s "$scratch/bin/KorvaneJournal.INI" "$scratch/settings-before" ||
  fail "the second start wrote the settings, which are the first window's"
sleep 0.3
if [ "$(xdotool getwindowfocus)" == "$first_window" ]; then pass "the first window came forward with the keyboard"; else
  fail "the first window was not brought forward (focus on $(xdotool getwindowfocus), window $first_window)"; fi

kill -TERM "$first"
for _ in $(seq 1 30); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
wait "$first"; code=$?
[ "$code" -eq 0 ] || fail "the first window, SIGTERM: exit code $code"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
