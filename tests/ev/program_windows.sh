#!/usr/bin/env bash
# velmora.exe under wine, which has no WebView2 runtime: started against a
# closed port, it makes its data folder under %LOCALAPPDATA% with the
# database in it, then finds no runtime for its window, writes that into
# velmora.log and tells the user (a message box: the program ends when it
# is closed, with a non-zero code; here nobody closes it, so it may still be
# waiting when stopped).
#   tests/ev/program_windows.sh VELMORA_EXE
set -euo pipefail
KOK=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${HOME}/.cache/velmora-windows/wine}
KLASOR="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/com.quorin.velmora"
rm -rf "$KLASOR"
kod=0
VELMORA_SUNUCU=http://127.0.0.1:9 timeout -k 5 15 "$KOK/scripts/wine-calistir.sh" "$1" || kod=$?
if [ "$kod" -eq 0 ]; then
  echo "velmora.exe pencere açamadığı halde 0 ile çıktı" >&2
  exit 1
fi
if [ "$(head -c 15 "$KLASOR/velmora.db" 2>/dev/null)" != "SQLite format 3" ]; then
  echo "veritabanı yok: $KLASOR/velmora.db" >&2
  ls -la "$KLASOR" >&2 || true
  exit 1
fi
if ! grep -q '^[0-9]* WebView2 çalışma ortamı bulunamadı: ' "$KLASOR/velmora.log" 2>/dev/null; then
  echo "günlükte WebView2 satırı yok (çıkış kodu $kod):" >&2
  cat "$KLASOR/velmora.log" >&2 2>/dev/null || true
  exit 1
fi
echo "tamam (kod $kod): $KLASOR/velmora.db, $(grep -c WebView2 "$KLASOR/velmora.log") WebView2 satırı"
