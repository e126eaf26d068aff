#!/usr/bin/env bash
# Host side of the Windows printer test: a private CUPS scheduler on a Unix
# socket (DIR/cups/cupsd.sock, which the test programs get as CUPS_SERVER;
# wine's spooler talks to it) with one raw queue "VelmoraFis" whose jobs a
# socat listener appends to DIR/yazici.bin.
#   tests/ev/cupsd.sh baslat DIR | dur DIR
set -euo pipefail
K=$2/cups
CIKTI=$2/yazici.bin

# Waits for them to end: a scheduler still going down would answer the
# next start's first question on the same socket, then vanish.
dur() {
  for p in "$K/cupsd.pid" "$K/dinleyici.pid"; do
    if [ -f "$p" ]; then
      pid=$(cat "$p")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
      done
      rm -f "$p"
    fi
  done
}

case "$1" in
  baslat)
    dur
    rm -rf "$K" "$CIKTI"
    for alt in conf spool cache state tmp log istemci; do mkdir -p "$K/$alt"; done
    # As root, cupsd runs its backends as "lp": they must reach the spool.
    chmod 755 "$2" "$K"
    cat >"$K/conf/cupsd.conf" <<KONF
Listen $K/cupsd.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel warn
JobRetryLimit 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
KONF
    cat >"$K/conf/cups-files.conf" <<KONF
ServerRoot $K/conf
RequestRoot $K/spool
CacheDir $K/cache
StateDir $K/state
TempDir $K/tmp
AccessLog $K/log/access_log
ErrorLog $K/log/error_log
PageLog $K/log/page_log
FileDevice No
KONF
    # The printer: a free loopback port, every connection's bytes appended.
    port=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
    : >"$CIKTI"
    setsid socat -u "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" "OPEN:$CIKTI,append" \
      </dev/null >/dev/null 2>&1 &
    echo $! >"$K/dinleyici.pid"
    setsid cupsd -f -c "$K/conf/cupsd.conf" -s "$K/conf/cups-files.conf" \
      </dev/null >/dev/null 2>&1 &
    echo $! >"$K/cupsd.pid"
    export CUPS_SERVER="$K/cupsd.sock" CUPS_SERVERROOT="$K/istemci" HOME="$K"
    # lpstat -r exits with 0 either way; its words tell.
    for _ in $(seq 200); do
      [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running"* ]] && break
      sleep 0.05
    done
    lpadmin -p VelmoraFis -v "socket://127.0.0.1:$port" -E
    ;;
  dur)
    dur
    ;;
  *)
    echo "kullanım: $0 baslat|dur DIR" >&2
    exit 2
    ;;
esac
