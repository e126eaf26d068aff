#!/usr/bin/env bash
# Runs Windows programs under wine for the tests (CMAKE_CROSSCOMPILING_EMULATOR
# of the Windows build, so CTest runs every test program through it).
#   scripts/wine-calistir.sh PROGRAM.exe [ARG...]  run, pass its output on, exit with its code
#   scripts/wine-calistir.sh --basla               prepare the prefix, start one persistent wineserver
#   scripts/wine-calistir.sh --dur                 stop that wineserver, by its PID
# Without --basla each run starts a server of its own (seconds per program).
# The program's output goes to files, not pipes: wine's pipe handling costs
# about a second per test case. WINEPREFIX defaults to
# ~/.cache/velmora-windows/wine.
set -euo pipefail

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX=${WINEPREFIX:-${HOME}/.cache/velmora-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko into a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
PID_DOSYASI="$WINEPREFIX/.velmora-wineserver.pid"

# A fresh prefix, once: initialised and set to Windows 10. The lock keeps
# parallel test programs from preparing it twice.
hazirla() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.kilit"
  flock 9
  if [ ! -f "$WINEPREFIX/.velmora-hazir" ]; then
    "$WINE" wineboot -i >"$WINEPREFIX.kurulum.log" 2>&1
    "$WINE" winecfg -v win10 >>"$WINEPREFIX.kurulum.log" 2>&1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.velmora-hazir"
  fi
  flock -u 9
  exec 9>&-
}

calisan_sunucu() {
  [ -f "$PID_DOSYASI" ] || return 1
  local pid
  pid=$(cat "$PID_DOSYASI")
  [ -n "$pid" ] && grep -q wineserver "/proc/$pid/comm" 2>/dev/null && echo "$pid"
}

case "${1:-}" in
  --basla)
    hazirla
    if ! calisan_sunucu >/dev/null; then
      # A server still running from earlier programs would refuse a second one.
      "$WINESERVER" -w
      nohup "$WINESERVER" -f -p >/dev/null 2>&1 &
      echo $! >"$PID_DOSYASI"
    fi
    ;;
  --dur)
    if pid=$(calisan_sunucu); then
      kill "$pid"
      while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    fi
    rm -f "$PID_DOSYASI"
    ;;
  "")
    echo "kullanım: $0 PROGRAM.exe [ARG...] | --basla | --dur" >&2
    exit 2
    ;;
  *)
    hazirla
    cikti=$(mktemp "${TMPDIR:-/tmp}/wine-cikti.XXXXXX")
    hata=$(mktemp "${TMPDIR:-/tmp}/wine-hata.XXXXXX")
    trap 'rm -f "$cikti" "$hata"' EXIT
    kod=0
    # Ended here, before CTest's own limit kills this script too: what a
    # program that hangs has printed so far still reaches the log.
    timeout -k 5 "${VELMORA_WINE_SURESI:-280}" "$WINE" "$@" >"$cikti" 2>"$hata" </dev/null || kod=$?
    [ "$kod" -eq 124 ] && echo "wine-calistir: ${VELMORA_WINE_SURESI:-280} s içinde bitmedi" >>"$hata"
    cat "$cikti"
    cat "$hata" >&2
    exit "$kod"
    ;;
esac
