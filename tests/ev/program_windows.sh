#!/usr/bin/env bash
# velmora.exe under wine (on the headless shell until the web view step):
# started against a closed port, it makes its data folder under
# %LOCALAPPDATA% with the database in it, and keeps running until stopped.
#   tests/ev/program_windows.sh VELMORA_EXE
set -euo pipefail
KOK=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${HOME}/.cache/velmora-windows/wine}
KLASOR="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/com.quorin.velmora"
rm -rf "$KLASOR"
kod=0
VELMORA_SUNUCU=http://127.0.0.1:9 timeout -k 5 15 "$KOK/scripts/wine-calistir.sh" "$1" || kod=$?
# 124: still running when stopped, as it should be.
if [ "$kod" -ne 124 ]; then
  echo "velmora.exe çıktı (kod $kod), çalışmayı sürdürmeliydi" >&2
  exit 1
fi
if [ "$(head -c 15 "$KLASOR/velmora.db" 2>/dev/null)" != "SQLite format 3" ]; then
  echo "veritabanı yok: $KLASOR/velmora.db" >&2
  ls -la "$KLASOR" >&2 || true
  exit 1
fi
echo "tamam: $KLASOR/velmora.db"
