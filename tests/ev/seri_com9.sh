#!/usr/bin/env bash
# Host side of the Windows serial test: socat plays a barcode reader on a
# pty that wine sees as COM9 ($WINEPREFIX/dosdevices/com9), sending one scan
# every 0.3 s. A Windows program cannot start a Linux one, so CTest runs this
# around the tests.
#   tests/ev/seri_com9.sh baslat DURUM_KLASORU | dur DURUM_KLASORU
# (yaz: the reader's side, run by socat)
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${HOME}/.cache/velmora-windows/wine}
BAG="$WINEPREFIX/dosdevices/com9"
KLASOR=$2
PID="$KLASOR/seri_com9.pid"
TARAMA=8690000000019

case "$1" in
  baslat)
    mkdir -p "$KLASOR" "$WINEPREFIX/dosdevices"
    rm -f "$BAG"
    # socat reads ',' ':' and ';' in its address text, so the writer is this
    # script again rather than an inline loop.
    setsid socat "pty,raw,echo=0,link=$BAG" "EXEC:$0 yaz $KLASOR" </dev/null >/dev/null 2>&1 &
    echo $! >"$PID"
    for _ in $(seq 100); do
      [ -e "$BAG" ] && exit 0
      sleep 0.1
    done
    echo "socat bağlantıyı kurmadı: $BAG" >&2
    exit 1
    ;;
  yaz)
    while :; do
      printf '%s\r\n' "$TARAMA"
      sleep 0.3
    done
    ;;
  dur)
    if [ -f "$PID" ]; then
      # The whole session: socat and its shell loop.
      kill -- -"$(cat "$PID")" 2>/dev/null || kill "$(cat "$PID")" 2>/dev/null || true
      rm -f "$PID"
    fi
    rm -f "$BAG"
    ;;
  *)
    echo "kullanım: $0 baslat|dur DURUM_KLASORU" >&2
    exit 2
    ;;
esac
