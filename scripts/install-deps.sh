#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#   install-deps.sh run    what building and running the program and the tool need
#   install-deps.sh test   that, and what the tests, the package build and the format check need
#   install-deps.sh windows  what the Windows cross-build and its test run under Wine need
# Installs nothing when everything is there, and leaves services (such as a Firebird server) as apt
# left them.
set -euo pipefail
set_name=${1:-test}

run_packages=(
  cmake g++ make
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qtkeychain-qt6-dev
  firebird-dev libfbclient2 firebird3.0-server-core
  libjpeg62-turbo-dev
  libssl-dev libssl3 # libcrypto's SHA-1, behind the IDs of imported wines
  fonts-wine
)
# firebird3.0-server for the private server instance of the server test (its binary only),
# firebird3.0-utils for isql-fb, which makes that instance's security database.
# libqt6sql6-ibase for the benchmark's peer, a plain Qt viewer over the QIBASE driver.
# zlib1g-dev for the picture test that deflates a large PNG a row at a time.
# libxdamage-dev for the benchmark's "window painted" row, which watches the program's window on Xvfb.
# poppler-utils for pdftotext and pdfinfo, which read back the printed PDF files.
# lintian for the check of the Debian package.
test_packages=(
  libgtest-dev zlib1g-dev
  firebird3.0-server firebird3.0-utils
  xvfb xauth xdotool x11-utils imagemagick openbox
  desktop-file-utils appstream dpkg-dev file
  clang-format
  libqt6sql6-ibase libxdamage-dev
  poppler-utils
  lintian
)

# MinGW-w64 with posix threads (std::thread, GoogleTest); googletest for its sources, which are
# built with that compiler; firebird-dev for the client's headers, which serve every system.
windows_packages=(
  cmake make
  g++-mingw-w64-x86-64-posix
  googletest
  wine64
)

case "$set_name" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
windows) packages=("${windows_packages[@]}") ;;
*) echo "usage: $0 [run|test|windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
