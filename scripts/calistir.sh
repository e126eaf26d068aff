#!/usr/bin/env bash
# Installs what is missing, builds, starts the sample web application on a
# free loopback port and runs the program pointed at it; the sample
# application stops when the program exits. With VELMORA_SUNUCU already
# set, the program talks to that server and no sample application starts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/kur.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmora

if [ -n "${VELMORA_SUNUCU:-}" ]; then
  exec ./build/release/velmora "$@"
fi

cikti="$(mktemp)"
node tools/ornek-sunucu/sunucu.js >"$cikti" &
ornek=$!
trap 'kill "$ornek" 2>/dev/null || true; wait "$ornek" 2>/dev/null || true; rm -f "$cikti"' EXIT
for _ in $(seq 100); do
  grep -q '^hazir' "$cikti" && break
  sleep 0.1
done
port="$(sed -n 's/^port=//p' "$cikti")"
if [ -z "$port" ]; then
  echo "örnek uygulama başlatılamadı" >&2
  exit 1
fi
echo "örnek uygulama: http://127.0.0.1:$port (giriş: herhangi bir ad ve şifre)"
VELMORA_SUNUCU="http://127.0.0.1:$port" ./build/release/velmora "$@"
