#!/usr/bin/env bash
# The package's files checked with Debian's own validators, without building
# or installing the package: AppStream metadata, desktop entry, the systemd
# user unit (no user manager needed), the manual page, and that the program,
# the manual page, the changelog and the AppStream releases agree.
# Usage: dosyalar_testi.sh <built velmora program>
set -euo pipefail
kok="$(cd "$(dirname "$0")/../.." && pwd)"
program="$(realpath "$1")"
p="$kok/paketleme"
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT
hatalar=0
hata() {
  echo "HATA: $*" >&2
  hatalar=$((hatalar + 1))
}

appstreamcli validate --no-net --strict "$p/com.quorin.velmora.metainfo.xml" ||
  hata "appstreamcli validate"
desktop-file-validate "$p/com.quorin.velmora.desktop" || hata "desktop-file-validate"

# The unit as written, but starting the program just built: verify checks
# that the command exists. Any message (even an ignored setting) fails.
mkdir -m 0700 "$gecici/calisma"
sed "s|^ExecStart=/usr/bin/velmora |ExecStart=$program |" "$p/velmora.service" >"$gecici/velmora.service"
grep -q "^ExecStart=$program --tam-ekran$" "$gecici/velmora.service" || hata "ExecStart beklenen biçimde değil"
cikti="$(XDG_RUNTIME_DIR="$gecici/calisma" systemd-analyze verify --user --man=no \
  "$gecici/velmora.service" 2>&1)" || hata "systemd-analyze verify: $cikti"
[ -z "$cikti" ] || hata "systemd-analyze verify şunları söyledi: $cikti"
for satir in "Type=simple" "Restart=on-failure" "PartOf=graphical-session.target" \
  "After=graphical-session.target" "WantedBy=graphical-session.target"; do
  grep -qx "$satir" "$p/velmora.service" || hata "velmora.service'te '$satir' yok"
done

# The manual page renders without a warning, names itself for whatis, and
# lists every option that --help lists.
uyari="$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$p/velmora.1" 2>&1 >"$gecici/man.txt")"
[ -z "$uyari" ] || hata "man uyarıları: $uyari"
lexgrog "$p/velmora.1" >/dev/null || hata "lexgrog kılavuzun adını okuyamadı"
for secenek in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$secenek" "$gecici/man.txt" || hata "kılavuzda $secenek yok"
done

surum="$("$program" --version | cut -d' ' -f2)"
[ "$(dpkg-parsechangelog -l "$p/changelog" -S Version)" = "$surum" ] ||
  hata "paketleme/changelog'un son sürümü programınki ($surum) değil"
grep -q "<release version=\"$surum\"" "$p/com.quorin.velmora.metainfo.xml" ||
  hata "metainfo'da $surum için <release> yok"
grep -q "\"velmora $surum\"" "$p/velmora.1" || hata "kılavuzun başlığında velmora $surum yok"

if [ "$hatalar" -ne 0 ]; then
  echo "$hatalar hata" >&2
  exit 1
fi
echo "paket dosyaları tamam (sürüm $surum)"
