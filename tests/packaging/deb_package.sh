#!/usr/bin/env bash
# Makes the Debian package with CPack and checks what apt will install with it: the programs, the
# desktop files, both manual pages, the copyright and the changelog under /usr, and dependencies
# that are runtime packages only, each named once, among them the two that the client loads at run
# time and dpkg-shlibdeps cannot see. lintian, when installed, must find no error.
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
for needed in libfbclient2 firebird3.0-server-core libqt6widgets6 libqt6svg6 libjpeg62-turbo libssl3; do
  grep -qx "$needed" <<<"$names" || fail "Depends lacks $needed"
done
twice=$(sed 's/ *(.*//' <<<"$names" | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names more than once: $(echo $twice)"
# Nothing for building or testing, and no server: the embedded engine is enough.
unwanted=$(grep -E -- '-dev$|^(g\+\+|gcc|cpp|make|cmake|clang.*|libgtest.*|googletest|xvfb|xauth|xdotool|imagemagick|openbox|firebird3\.0-server|firebird3\.0-utils)$' <<<"$names")
[ -z "$unwanted" ] || fail "Depends names build, test or server packages: $(echo $unwanted)"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/KorvaneJournal ./usr/bin/winedb ./usr/share/applications/$app_id.desktop \
            ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
            ./usr/share/icons/hicolor/48x48/apps/$app_id.png ./usr/share/man/man1/winedb.1.gz \
            ./usr/share/man/man1/KorvaneJournal.1.gz ./usr/share/doc/korvane-journal/copyright \
            ./usr/share/doc/korvane-journal/changelog.Debian.gz; do
  grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
done

dpkg-deb -x "$deb" "$out/root"
doc=$out/root/usr/share/doc/korvane-journal
# A machine-readable copyright file, every Files paragraph with its holder and license.
if [ -f "$doc/copyright" ]; then
  head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -q '^Copyright: .*The Korvane Journal developers' "$doc/copyright" || fail "the copyright file names no holder"
fi
# The changelog's newest entry is this package, signed by its maintainer.
if [ -f "$doc/changelog.Debian.gz" ]; then
  entry=$(zcat "$doc/changelog.Debian.gz" | head -n 1)
  [[ $entry == "korvane-journal ($packaged) "* ]] || fail "the changelog's newest entry is '$entry'"
  signer=$(zcat "$doc/changelog.Debian.gz" | sed -n 's/^ -- \(.*>\)  .*/\1/p' | head -n 1)
  [ "$signer" = "$(dpkg-deb -f "$deb" Maintainer)" ] ||
    fail "the changelog is signed by '$signer', the package's maintainer is $(dpkg-deb -f "$deb" Maintainer)"
fi
for page in KorvaneJournal winedb; do
  file=$out/root/usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || continue
  [ "$(stat -c %a "$file")" = 644 ] || fail "$page.1.gz has the mode $(stat -c %a "$file")"
  command -v groff >/dev/null || continue
  warnings=$(zcat "$file" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "groff on $page(1): $warnings"
done

if command -v lintian >/dev/null; then
  # Run as root it says so first; that is not about the package.
  lint=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges')
  [ -n "$lint" ] && echo "$lint"
  errors=$(grep '^E: ' <<<"$lint")
  [ -z "$errors" ] || fail "lintian finds errors"
else
  echo "lintian is not installed (package lintian): skipped"
fi
[ "$failed" -eq 0 ] || exit 1
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
