#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmora
exec ./build/release/velmora "$@"
