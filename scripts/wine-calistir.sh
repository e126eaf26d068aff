#!/usr/bin/env bash
# Runs Windows programs under wine for the tests (CMAKE_CROSSCOMPILING_EMULATOR
# of the Windows build, so CTest runs every test program through it).
#   scripts/wine-calistir.sh PROGRAM.exe [ARG...]  run, pass its output on, exit with its code
#   scripts/wine-calistir.sh --basla               prepare the prefix, start one persistent wineserver
#   scripts/wine-calistir.sh --dur                 stop that wineserver, by its PID
# Without --basla each run starts a server of its own (seconds per program).
# The program's output goes to files, not pipes: wine's pipe handling costs
# about a second per test case. WINEPREFIX defaults to
# ~/.cache/velmora-windows/wine. A program still running after
# VELMORA_WINE_SURESI seconds (280) has hung: its threads' stacks go to
# standard error, it is ended and run once more; its code is 124 if it hangs
# again. One that fails having printed nothing at all is run once more too;
# a program that fails otherwise is not run again.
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

# One run: output passed on, its code in kod. A program still running after
# SURE seconds is ended here, before CTest's own limit kills this script too:
# what it has printed so far reaches the log, and so does what its threads
# were doing, taken before it is ended (kod 124, as timeout gives). It runs
# in a process group of its own, as under timeout, so that ending it ends
# what it started too.
calistir() {
  kod=0
  set -m
  "$WINE" "$@" >"$cikti" 2>"$hata" </dev/null &
  program=$!
  # Away from this script's output, which CTest reads to its end.
  sleep "$SURE" >/dev/null 2>&1 &
  bekci=$!
  set +m
  local biten=
  wait -n -p biten "$program" "$bekci" || kod=$?
  # Taken into a file of its own: the program, still running, writes on at
  # its place in the other one.
  : >"$durum"
  if [ "$biten" = "$bekci" ]; then
    kanit "$1" >"$durum" 2>&1
    bitir
    kod=124
    echo "wine-calistir: $SURE s içinde bitmedi" >>"$durum"
  else
    kill "$bekci" 2>/dev/null || true
    wait "$bekci" 2>/dev/null || true
  fi
  program=
  cat "$cikti"
  cat "$hata" "$durum" >&2
}

# Ends the running program's group: TERM, then KILL after 5 s (timeout -k 5).
bitir() {
  [ -n "$program" ] || return 0
  kill -TERM -- "-$program" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# What the hung program is doing: wine's processes and threads, the stack of
# every thread of each Windows process with the program's name and of those
# they started (wine names no Linux process ids, so a same-named one run
# beside it shows too), and the host's view of it. Each look is bounded: a
# wedged wineserver must not keep the program from being ended.
kanit() {
  local ad surecler izler komutlar wpid
  ad=$(basename "${1//\\//}")
  echo "==== wine-calistir: $ad $SURE s içinde bitmedi (Linux süreci $program); bitirilmeden önceki durumu ===="
  echo "--- wine süreçleri (winedbg: info proc) ---"
  surecler=$(timeout -k 2 20 "$WINE" winedbg --command "info proc" </dev/null) || echo "(winedbg yanıt vermedi: $?)"
  printf '%s\n' "$surecler"
  echo "--- wine iş parçacıkları (winedbg: info thread) ---"
  izler=$(timeout -k 2 20 "$WINE" winedbg --command "info thread" </dev/null) || echo "(winedbg yanıt vermedi: $?)"
  printf '%s\n' "$izler"
  komutlar=$(mktemp "${TMPDIR:-/tmp}/wine-yigin.XXXXXX")
  # info proc draws each process under the one that started it ("\_").
  for wpid in $(printf '%s\n' "$surecler" | awk -v ad="$ad" '
      NR == 1 { next }
      {
        pid = substr($1, length($1) - 7)
        derinlik = index($0, "\\_")
        isim = $0; sub(/'"'"'[^'"'"']*$/, "", isim); sub(/^.*'"'"'/, "", isim)
        while (n > 0 && derinlik <= d[n]) n--
        secili = (n > 0 && s[n]) || tolower(isim) == tolower(ad) || tolower(isim) == tolower(ad ".exe")
        n++; d[n] = derinlik; s[n] = secili
        if (secili) print pid
      }'); do
    echo "--- wine süreci $wpid: iş parçacıklarının yığınları (winedbg: bt) ---"
    printf '%s\n' "$izler" |
      awk -v p="$wpid" '/^[0-9a-f]+ / { s = $1; next } s == p && /^\t/ { printf "echo iş parçacığı %s\nbt 0x%s\n", $1, $1 }' >"$komutlar"
    printf 'detach\nquit\n' >>"$komutlar"
    # winedbg reads the file as a Windows path; the prefix maps Z: to /.
    timeout -k 2 60 "$WINE" winedbg --file "Z:$komutlar" "0x$wpid" </dev/null || echo "(winedbg yanıt vermedi: $?)"
  done
  rm -f "$komutlar"
  echo "--- makinedeki wine süreçleri (ps) ---"
  ps -eo pid,ppid,pgid,stat,etime,wchan:24,args | awk 'NR == 1 || /[w]ine|[.]exe/'
  echo "--- programın Linux iş parçacıkları (ps -L) ---"
  ps -L -o tid,stat,wchan:32,comm -p "$program" || true
  echo "--- programın TCP soketleri (ss) ---"
  ss -tanp 2>/dev/null | awk -v p="pid=$program," 'NR == 1 || index($0, p)'
  echo "==== durumun sonu ===="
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
      # The server ends the prefix's processes with itself: wine's services
      # (services, winedevice, plugplay, rpcss, ...) outlive a server that is
      # only killed, cut off from it, one set more after every suite.
      "$WINESERVER" -k 2>/dev/null || kill "$pid"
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
    SURE=${VELMORA_WINE_SURESI:-280}
    program=
    bekci=
    cikti=$(mktemp "${TMPDIR:-/tmp}/wine-cikti.XXXXXX")
    hata=$(mktemp "${TMPDIR:-/tmp}/wine-hata.XXXXXX")
    durum=$(mktemp "${TMPDIR:-/tmp}/wine-durum.XXXXXX")
    trap 'rm -f "$cikti" "$hata" "$durum"' EXIT
    # Stopped from outside (a caller's timeout): the program in its own group
    # would outlive this script; what it printed is passed on.
    trap 'kill "$bekci" 2>/dev/null; bitir; cat "$cikti"; cat "$hata" >&2; exit 143' TERM
    trap 'kill "$bekci" 2>/dev/null; bitir; cat "$cikti"; cat "$hata" >&2; exit 130' INT
    calistir "$@"
    if [ "$kod" -eq 124 ]; then
      # A hang is run again; the first run's output and state stay in the
      # log above the second.
      echo "wine-calistir: asıldı (durumu yukarıda); bir kez daha çalıştırılıyor" >&2
      calistir "$@"
    elif [ "$kod" -ne 0 ] && [ ! -s "$cikti" ] && [ ! -s "$hata" ]; then
      # So is a failure without a word, not even the test framework's first
      # line: wine did not start it (seen once, in 0.02 s), or it died
      # before printing. Recorded here; a program that fails so every time
      # still fails.
      echo "wine-calistir: sessiz çıkış (kod $kod, hiçbir şey yazmadı); bir kez daha çalıştırılıyor" >&2
      calistir "$@"
    fi
    exit "$kod"
    ;;
esac
