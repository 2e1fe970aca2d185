#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the journal, when they are missing.
set -euo pipefail

packages=(
  cmake g++ make
  qt6-base-dev libgl-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2 firebird3.0-server
  libjpeg62-turbo-dev libgtest-dev qtkeychain-qt6-dev
  xvfb xauth xdotool x11-utils imagemagick openbox fonts-wine
)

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
# The Debian server package starts its service when it can; tests start their own on demand.
if [ -x /etc/init.d/firebird3.0 ]; then /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true; fi
