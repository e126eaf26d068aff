#!/usr/bin/env bash
# Builds the program for release and makes its Debian package through CPack
# (the "paket" preset: release build without tests and benchmarks). Progress
# goes to stderr; the last line on stdout is the package's path:
#   build/paket/paketler/velmora-masaustu_<version>_<arch>.deb
# Usage: scripts/paketle.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh >&2
cmake --preset paket >/dev/null
cmake --build --preset paket --target package >&2

surum="$(./build/paket/velmora --version | cut -d' ' -f2)"
paket="build/paket/paketler/velmora-masaustu_${surum}_$(dpkg --print-architecture).deb"
if [ ! -f "$paket" ]; then
  echo "paket bulunamadı: $paket" >&2
  exit 1
fi
echo "$PWD/$paket"
