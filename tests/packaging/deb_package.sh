#!/usr/bin/env bash
# Makes the Debian package with CPack and checks what apt will install with it: the programs and the
# desktop files under /usr, and dependencies that are runtime packages only, among them the two that
# the client loads at run time and dpkg-shlibdeps cannot see.
set -uo pipefail
build=${1:?build folder}
app_id=${2:?application id}
version=${3:?project version}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (package dpkg-dev): skipped"; exit 77; }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/kj-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
  cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$out"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: cpack made no .deb"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

packaged=$(dpkg-deb -f "$deb" Version)
[ "$packaged" = "$version-1" ] || fail "the package's version is $packaged, not $version-1"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$')
for needed in libfbclient2 firebird3.0-server-core libqt6widgets6 libqt6svg6 libjpeg62-turbo; do
  grep -qx "$needed" <<<"$names" || fail "Depends lacks $needed"
done
# Nothing for building or testing, and no server: the embedded engine is enough.
unwanted=$(grep -E -- '-dev$|^(g\+\+|gcc|cpp|make|cmake|clang.*|libgtest.*|googletest|xvfb|xauth|xdotool|imagemagick|openbox|firebird3\.0-server|firebird3\.0-utils)$' <<<"$names")
[ -z "$unwanted" ] || fail "Depends names build, test or server packages: $(echo $unwanted)"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/KorvaneJournal ./usr/bin/winedb ./usr/share/applications/$app_id.desktop \
            ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
            ./usr/share/icons/hicolor/48x48/apps/$app_id.png ./usr/share/man/man1/winedb.1.gz; do
  grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
done
[ "$failed" -eq 0 ] || exit 1
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
