#!/usr/bin/env bash
# Host service through which the Windows tests run Linux programs
# (tests/ev/yardimci.js); its port goes to DIR/yardimci.txt.
#   tests/ev/yardimci.sh baslat DIR | dur DIR
set -euo pipefail
KOK=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CIKTI=$2/yardimci.txt
PID=$2/yardimci.pid

case "$1" in
  baslat)
    [ -f "$PID" ] && kill "$(cat "$PID")" 2>/dev/null || true
    mkdir -p "$2"
    rm -f "$CIKTI"
    setsid node "$KOK/tests/ev/yardimci.js" "$CIKTI" </dev/null >/dev/null 2>"$2/yardimci.log" &
    echo $! >"$PID"
    for _ in $(seq 200); do
      [ -f "$CIKTI" ] && exit 0
      sleep 0.05
    done
    echo "yardımcı hazır olmadı" >&2
    cat "$2/yardimci.log" >&2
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
