#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Usage: scripts/test.sh [preset]   (debug by default; asan-ubsan, tsan, release,
#                                    windows: cross-built, run under wine)
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-debug}"
bash scripts/kur.sh
if [ "$PRESET" = windows ]; then
  # The toolchain, wine and the static dependency prefix (cached after the first run).
  VELMORA_WINDOWS_ONEK=$(bash scripts/windows-bagimliliklar.sh)
  # One existing folder, or a clear stop here rather than a puzzling one in CMake.
  if [ -z "$VELMORA_WINDOWS_ONEK" ] || [ "$(printf '%s\n' "$VELMORA_WINDOWS_ONEK" | wc -l)" -ne 1 ] ||
    [ ! -d "$VELMORA_WINDOWS_ONEK" ] || [ ! -f "$VELMORA_WINDOWS_ONEK/.tamam" ]; then
    echo "scripts/windows-bagimliliklar.sh bir önek klasörü vermedi; verdiği:" >&2
    printf '%s\n' "$VELMORA_WINDOWS_ONEK" | head -n 5 >&2
    exit 1
  fi
  export VELMORA_WINDOWS_ONEK
fi
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
TEKRAR=()
if [ "$PRESET" = windows ]; then
  # Under wine about one test program in a few hundred has hung (a proxy
  # forwarding test, plain HTTP; the cause is not found yet): a program that
  # fails gets one more run. scripts/wine-calistir.sh prints what a hung one
  # had written, so the first run's output stays in the log.
  TEKRAR=(--repeat until-pass:2)
fi
ctest --preset "$PRESET" -j "$(nproc)" "${TEKRAR[@]}"
