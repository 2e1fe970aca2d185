#!/usr/bin/env bash
# The installed program as a normal user runs it: `cmake --install` into a prefix the user cannot
# write, then the installed program (offscreen) with the user's own home and XDG folders.
#   - its settings file (from the package's default: the Wines page, every column) and an empty
#     journal appear in the user's XDG folders;
#   - SIGTERM ends it with exit code 0 within seconds, its settings saved, the sections in the order
#     the start-up objects are torn down (the start-up editor's before the main window's);
#   - a wine added through the store survives a restart;
#   - a notes edit not yet saved is written when SIGTERM closes the window (needs Xvfb and xdotool);
#   - a second copy on the same journal leaves it to the first, without meeting the engine's lock,
#     and SIGTERM ends it while its message is open;
#   - a portable copy in a writable folder keeps its settings beside itself and, having none,
#     starts as designed (the Settings page, the columns off).
# Run as root it creates a user for the test (and removes it again); run as anyone else it is that
# user, with the prefix made read-only.
# Usage: installed_for_a_user.sh <build folder> <journal_probe>
set -uo pipefail
build=${1:?build folder}
probe_built=${2:?journal_probe}

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

work=$(mktemp -d /tmp/kj-installed.XXXXXX)
chmod 755 "$work"
pids=()
created_user=""
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
  [ -n "$created_user" ] && userdel "$created_user" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# --- the user ------------------------------------------------------------------------------------
if [ "$(id -u)" -eq 0 ]; then
  # One user per run, so that runs side by side do not remove each other's user.
  user=kjdesk$$
  if ! useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null; then
    echo "SKIP: running as root, but no user could be made for the test (useradd failed)"
    exit 77
  fi
  created_user=$user
  uid=$(id -u "$user")
  gid=$(id -g "$user")
  # setpriv execs the command itself, so a started program keeps its pid and signals reach it.
  become_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
else
  user=$(id -un)
  become_user=()
fi
as_user() { "${become_user[@]}" "$@"; }

prefix=$work/prefix
home=$work/home
runtime=$work/run
mkdir -p "$home" "$runtime" "$work/bin"
cp "$probe_built" "$work/bin/journal_probe"
chmod 755 "$work/bin/journal_probe"
chmod 700 "$runtime"
if [ "$(id -u)" -eq 0 ]; then chown -R "$uid:$gid" "$home" "$runtime"; fi

# cmake --install writes its manifest into the build folder.
if [ ! -w "$build" ] && [ ! -w "$build/install_manifest.txt" ]; then
  echo "SKIP: $user may not write the build folder $build, which cmake --install needs"
  exit 77
fi
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
[ "$(id -u)" -eq 0 ] || chmod -R a-w "$prefix"
program=$prefix/bin/KorvaneJournal
config=$home/config # XDG_CONFIG_HOME is given; XDG_DATA_HOME is left to its default
settings=$config/KorvaneJournal/KorvaneJournal.INI
journal=$home/.local/share/KorvaneJournal/Wines.fdb

# Runs a command as the user in the user's environment: nothing of ours leaks in.
run_user() {
  as_user env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" \
    LANG=C.UTF-8 "$@"
}
probe() { as_user env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" "$work/bin/journal_probe" "$@"; }

# Starts the program in the background (QT_QPA_PLATFORM and DISPLAY from the caller); sets $pid.
start() { # start <program> <name for its output>
  # A plain command, not a function, in the background: $! is the program itself.
  "${become_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" \
    LANG=C.UTF-8 QT_QPA_PLATFORM="${platform:-offscreen}" ${DISPLAY:+DISPLAY=$DISPLAY} \
    "$1" >"$work/$2.out" 2>"$work/$2.err" &
  pid=$!
  pids+=("$pid")
}

wait_for() { # wait_for <seconds> <test command...>
  local limit=$(($1 * 10))
  shift
  for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}

engine_attached() { compgen -G "$runtime/firebird/*" >/dev/null; }

# Sends SIGTERM and waits for the end; sets $code (124 when it did not end within 10 s).
terminate() { # terminate <pid>
  kill -TERM "$1"
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -9 "$1"
    wait "$1" 2>/dev/null
    code=124
  else
    wait "$1"
    code=$?
  fi
}

sections() { grep -o '^\[[^]]*\]' "$1" | tr -d '[]'; }
value() { # value <file> <section> <key>: the key's value in that section
  awk -F= -v s="[$2]" -v k="$3" '/^\[/ { in_s = ($0 == s) } in_s && $1 == k { print substr($0, length(k) + 2); exit }' "$1"
}

# --- the prefix is the system's, not the user's ---------------------------------------------------
if as_user test -w "$prefix/bin"; then fail "the user $user can write the install prefix"; fi
[ -x "$program" ] || { echo "FAIL: cmake --install put no program at $program"; exit 1; }

# --- --version and --help need no display ---------------------------------------------------------
version=$(run_user "$program" --version)
if [ $? -eq 0 ] && [[ $version == "KorvaneJournal "[0-9]* ]]; then pass "--version: $version"; else
  fail "--version gave '$version'"; fi
if run_user "$program" --help | grep -q -- "--version"; then pass "--help"; else fail "--help"; fi

# --- first start: per-user files, empty journal, SIGTERM ------------------------------------------
start "$program" first
if wait_for 30 test -s "$journal" && wait_for 30 engine_attached; then
  pass "an empty journal appeared in the user's data folder"
else
  fail "no journal at $journal"
fi
sleep 0.5
terminate "$pid"
if [ "$code" -eq 0 ]; then pass "SIGTERM: exit code 0"; else fail "SIGTERM: exit code $code"; cat "$work/first.err"; fi
if [ -s "$settings" ]; then pass "settings file in XDG_CONFIG_HOME"; else fail "no settings file at $settings"; fi
if grep -qx "Text=$journal" "$settings" 2>/dev/null; then pass "the default path is the user's journal"; else
  fail "DatabasePathEdit does not name $journal"; fi
listing=$(probe list "$journal")
if [ $? -eq 0 ] && [ -z "$listing" ]; then pass "the new journal opens and holds no wine"; else
  fail "new journal: '$listing'"; fi
if [ -s "$work/first.err" ] && grep -q "Cannot connect" "$work/first.err"; then
  fail "the first start could not connect: $(cat "$work/first.err")"; fi

# A new user starts from the package's default settings: the Wines page, every column shown.
if [ "$(value "$settings" MainPageControl ActivePageIndex)" == 0 ]; then pass "first start on the Wines page"; else
  fail "first start on page $(value "$settings" MainPageControl ActivePageIndex)"; fi
hidden=""
for box in Vineyard Region Supplier Colour Purchased Price Vintage Rating; do
  [ "$(value "$settings" Display${box}CheckBox Checked)" == 1 ] || hidden="$hidden $box"
done
if [ -z "$hidden" ]; then pass "first start shows every column"; else fail "first start hides:$hidden"; fi
if [ "$(value "$settings" WinesDBGrid ColumnWidth0)" -ge 150 ] 2>/dev/null; then pass "first start: a wide Wine column"; else
  fail "first start: the Wine column is $(value "$settings" WinesDBGrid ColumnWidth0) wide"; fi

# --- a wine added through the store survives a restart -------------------------------------------
if probe add "$journal" "Chateau Probe" "fresh"; then pass "a wine added through the store"; else fail "probe add"; fi
start "$program" restart
wait_for 30 engine_attached
sleep 0.5
terminate "$pid"
[ "$code" -eq 0 ] || fail "restart: exit code $code"
if probe list "$journal" | grep -qx "Chateau Probe|fresh"; then pass "the wine survives a restart"; else
  fail "the wine is gone after a restart: $(probe list "$journal")"; fi

# --- a notes edit not yet saved, then SIGTERM (a person types; needs X) ---------------------------
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  display=""
  for n in $(seq 60 89); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
  done
  "${become_user[@]}" Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  wait_for 10 as_user env DISPLAY="$display" xdpyinfo >/dev/null 2>&1
  # The Wines page up front, so that the notes are on screen.
  sed -i 's/^ActivePageIndex=.*/ActivePageIndex=0/' "$settings"
  DISPLAY=$display platform=xcb start "$program" notes
  window=$(as_user env DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name '^Korvane Duze Vidizod$' | head -n 1)
  if [ -n "$window" ]; then
    wait_for 30 engine_attached
    sleep 1
    height=$(as_user env DISPLAY="$display" xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    # The memo fills the band above the advert panel and the status bar (44 px).
    as_user env DISPLAY="$display" xdotool mousemove --window "$window" 300 $((height - 44 - 60)) click 1
    sleep 0.3
    as_user env DISPLAY="$display" xdotool key End type " tasted"
    sleep 0.5
    terminate "$pid"
    [ "$code" -eq 0 ] || fail "SIGTERM with a notes edit: exit code $code"
    if probe list "$journal" | grep -q "^Chateau Probe|fresh.*tasted"; then
      pass "SIGTERM wrote the unsaved notes edit"
    else
      fail "the notes edit was lost: $(probe list "$journal")"
    fi
  else
    fail "the window did not appear on $display"
    kill -9 "$pid" 2>/dev/null
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
else
  echo "note: Xvfb or xdotool missing: the notes edit under SIGTERM is not driven"
fi

# --- a second copy on the same journal -----------------------------------------------------------
start "$program" copy1
first_pid=$pid
wait_for 30 engine_attached
sleep 0.5
start "$program" copy2
second_pid=$pid
# It hands over to the first copy and waits in its one box, which nobody answers here.
sleep 2
if kill -0 "$second_pid" 2>/dev/null; then pass "second copy: waits in its message"; else
  fail "the second copy ended without its message"; fi
terminate "$second_pid"
[ "$code" -eq 0 ] || fail "second copy, SIGTERM while its message box is open: exit code $code"
if grep -q "Cannot connect\|lock" "$work/copy2.err"; then
  fail "the second copy met the engine's lock: $(cat "$work/copy2.err")"
else
  pass "the second copy left the journal to the first"
fi
terminate "$first_pid"
[ "$code" -eq 0 ] || fail "first copy: exit code $code"

# --- a portable copy writes beside itself ---------------------------------------------------------
portable=$work/portable
mkdir -p "$portable"
cp "$program" "$portable/KorvaneJournal"
[ "$(id -u)" -eq 0 ] && chown -R "$uid:$gid" "$portable"
chmod u+w "$portable"
before=$(stat -c %Y "$settings")
sleep 1
start "$portable/KorvaneJournal" portable
wait_for 30 grep -q "Cannot connect" "$work/portable.err"
terminate "$pid"
[ "$code" -eq 0 ] || fail "portable copy: exit code $code"
if grep -qx "Text=$portable/Wines.fdb" "$portable/KorvaneJournal.INI" 2>/dev/null; then
  pass "the portable copy keeps its settings and journal path beside itself"
else
  fail "no settings beside the portable copy"
fi
[ -e "$portable/Wines.fdb" ] && fail "the portable copy made up a journal"
# Without a settings file a portable copy starts as designed: the Settings page, only the Wine column.
portable_settings=$portable/KorvaneJournal.INI
if [ "$(value "$portable_settings" MainPageControl ActivePageIndex)" == 1 ] &&
   [ "$(value "$portable_settings" DisplayRatingCheckBox Checked)" == 0 ]; then
  pass "the portable copy starts on the Settings page with the columns off"
else
  fail "the portable copy did not start as designed"
fi
# The start-up objects are torn down in reverse order of creation: the start-up editor writes its
# section first, then the main window its own, in the order it saves them.
expected="frmWine MainFrm DatabasePathEdit WineNotesMemo MainPageControl WinesDBGrid DisplayVineyardCheckBox
DisplayRegionCheckBox DisplaySupplierCheckBox DisplayColourCheckBox DisplayPurchasedCheckBox
DisplayPriceCheckBox DisplayVintageCheckBox DisplayRatingCheckBox"
expected=$(echo $expected)
designed=" $expected "
seen=""
for s in $(sections "$portable_settings"); do
  [[ $designed == *" $s "* ]] && seen="$seen $s"
done
if [ "${seen# }" == "$expected" ]; then pass "settings sections in tear-down order"; else
  fail "settings sections in the order: ${seen# } (expected: $expected)"; fi
[ "$(stat -c %Y "$settings")" == "$before" ] || fail "the portable copy wrote the installed program's settings"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
