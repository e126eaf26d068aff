#!/usr/bin/env bash
# Host side of the Windows HTTP client test: the sample application in test
# mode, plain and over TLS with a throw-away CA. Its ports go to
# DIR/ornek_sunucu.txt ("port=N", "tls=N", "hazir"), the CA to DIR/ca.pem.
#   tests/ev/ornek_sunucu.sh baslat DIR | dur DIR
set -euo pipefail
KOK=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
K=$2/ornek
CIKTI=$2/ornek_sunucu.txt
PID=$K/sunucu.pid

case "$1" in
  baslat)
    [ -f "$PID" ] && kill "$(cat "$PID")" 2>/dev/null || true
    rm -rf "$K" "$CIKTI"
    mkdir -p "$K"
    bash "$KOK/tools/ornek-sunucu/test-ca.sh" "$K"
    cp "$K/ca.pem" "$2/ca.pem"
    setsid node "$KOK/tools/ornek-sunucu/sunucu.js" --test --tls-anahtar "$K/sunucu-anahtar.pem" \
      --tls-sertifika "$K/sunucu.pem" </dev/null >"$CIKTI.yaziliyor" 2>"$K/hata.log" &
    echo $! >"$PID"
    for _ in $(seq 200); do
      if grep -q '^hazir' "$CIKTI.yaziliyor" 2>/dev/null; then
        mv "$CIKTI.yaziliyor" "$CIKTI"
        exit 0
      fi
      sleep 0.05
    done
    echo "örnek sunucu hazır olmadı" >&2
    cat "$K/hata.log" >&2
    exit 1
    ;;
  dur)
    if [ -f "$PID" ]; then
      kill "$(cat "$PID")" 2>/dev/null || true
      rm -f "$PID"
    fi
    ;;
  *)
    echo "kullanım: $0 baslat|dur DIR" >&2
    exit 2
    ;;
esac
