#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PAKETLER=(
  build-essential cmake ninja-build pkg-config git clang-format
  clang-14  # the clang preset: the lock annotations are checked by its analysis
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  nlohmann-json3-dev
  libsodium-dev minisign
  libcups2-dev cups cups-client cups-bsd
  libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev
  libasio-dev
  libudev-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nodejs
  xvfb xauth dbus-x11 at-spi2-core xdg-utils desktop-file-utils
  socat curl openssl imagemagick
  libclang-rt-14-dev llvm-14  # with clang-14, scripts/fuzz.sh: libFuzzer, sanitizers, symbolizer
  dpkg-dev lintian appstream systemd man-db x11-utils  # package, its checks and tests
  wixl  # the Windows MSI package (a package of its own, beside msitools)
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

eksik=()
for p in "${PAKETLER[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || eksik+=("$p")
done

if [ ${#eksik[@]} -gt 0 ]; then
  # Standard error only: a caller may capture this script's standard output.
  echo "kuruluyor: ${eksik[*]}" >&2
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${eksik[@]}" >&2
fi
