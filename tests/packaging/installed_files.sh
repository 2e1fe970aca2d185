#!/usr/bin/env bash
# Installs the build into a scratch prefix as `cmake --install` does for a user, checks that every file
# a desktop needs is in its place, and runs desktop-file-validate and appstreamcli validate-tree on the
# result when they are installed.
set -uo pipefail
build=${1:?build folder}
app_id=${2:?application id}
version=${3:?project version}
root=$(mktemp -d "${TMPDIR:-/tmp}/kj-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1; then
  cat "$root/install.log"; echo "FAIL: cmake --install"; exit 1
fi

for file in bin/KorvaneJournal bin/winedb share/applications/$app_id.desktop \
            share/metainfo/$app_id.metainfo.xml share/icons/hicolor/scalable/apps/$app_id.svg \
            share/man/man1/winedb.1.gz share/man/man1/KorvaneJournal.1.gz share/doc/korvane-journal/copyright \
            share/doc/korvane-journal/changelog.Debian.gz; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/KorvaneJournal bin/winedb; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done
# Each PNG has the size its folder names: a desktop scales nothing it finds there.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [ ! -s "$png" ]; then fail "no ${size}x${size} icon"; continue; fi
  read -r width height < <(od -An -j16 -N8 -tu1 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height"
done
for page in winedb KorvaneJournal; do
  gzip -t "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || fail "the manual page $page(1) is not a gzip file"
done
# One version everywhere: both programs, the manual pages and the metainfo's newest release.
for program in KorvaneJournal winedb; do
  shown=$("$prefix/bin/$program" --version 2>&1)
  [ "$shown" = "$program $version" ] || fail "$program --version says '$shown', not '$program $version'"
done
zcat "$prefix/share/man/man1/winedb.1.gz" | grep -q "^\.TH WINEDB 1 .*\"winedb $version\"" ||
  fail "the manual page winedb(1) is not of version $version"
zcat "$prefix/share/man/man1/KorvaneJournal.1.gz" | grep -q "^\.TH KORVANEJOURNAL 1 .*\"KorvaneJournal $version\"" ||
  fail "the manual page KorvaneJournal(1) is not of version $version"
release=$(grep -o '<release version="[^"]*"' "$prefix/share/metainfo/$app_id.metainfo.xml" | head -n 1)
[ "$release" = "<release version=\"$version\"" ] || fail "the metainfo's newest release is $release, not $version"

ran=0
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1)
  [ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"
  ran=$((ran + 1))
else
  echo "desktop-file-validate is not installed (package desktop-file-utils): skipped"
fi
if command -v appstreamcli >/dev/null; then
  # The tree check also finds the desktop entry and the icons the metainfo names.
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
  ran=$((ran + 1))
else
  echo "appstreamcli is not installed (package appstream): skipped"
fi
[ "$failed" -eq 0 ] || exit 1
echo "installed files in place; $ran of 2 validators ran"
