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
if [ "$PRESET" != windows ]; then
  exec ctest --preset "$PRESET" -j "$(nproc)"
fi
# Under wine a program that hangs (once, rarely, a proxy forwarding test;
# the cause is not found yet) is ended by scripts/wine-calistir.sh with what
# its threads were doing, and run once more; so is one that fails without a
# word (once, a test wine did not start). Nothing else is run again. What
# passed the second time fails nothing, so what was taken of it is shown
# here from CTest's log, which keeps passing tests' output too.
kod=0
ctest --preset "$PRESET" -j "$(nproc)" || kod=$?
gunluk=build/$PRESET/Testing/Temporary/LastTest.log
if grep -qE '^wine-calistir: (asıldı|sessiz çıkış)' "$gunluk" 2>/dev/null; then
  echo "==== Asılan ya da sessiz çıkan test programları (scripts/wine-calistir.sh, $gunluk) ====" >&2
  awk '/^[0-9]+\/[0-9]+ Test: / { test = $0 }
       /^==== wine-calistir: |^wine-calistir: sessiz çıkış/ { if (test != gosterilen) print test; gosterilen = test }
       /^==== wine-calistir: / { alan = 1 }
       alan || /^wine-calistir: (asıldı|sessiz çıkış|[0-9]+ s içinde bitmedi)/ { print }
       /^==== durumun sonu ====$/ { alan = 0 }' "$gunluk" >&2
fi
exit "$kod"
