#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Usage: scripts/test.sh [preset]   (debug by default; asan-ubsan, tsan, release)
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-debug}"
bash scripts/kur.sh
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
ctest --preset "$PRESET" -j "$(nproc)"
