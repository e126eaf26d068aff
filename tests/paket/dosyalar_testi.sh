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
# shellcheck source=SCRIPTDIR/../ortak/betik_testi.sh
source "$kok/tests/ortak/betik_testi.sh"

appstreamcli validate --no-net --strict "$p/com.quorin.velmora.metainfo.xml" ||
  hata "appstreamcli validate"
desktop-file-validate "$p/com.quorin.velmora.desktop" || hata "desktop-file-validate"

# The units as written, the service starting the program just built: verify
# checks that the command exists. Any message (even an ignored setting) fails.
mkdir -m 0700 "$gecici/calisma"
sed "s|^ExecStart=/usr/bin/velmora |ExecStart=$program |" "$p/velmora.service" >"$gecici/velmora.service"
grep -q "^ExecStart=$program --tam-ekran$" "$gecici/velmora.service" || hata "ExecStart beklenen biçimde değil"
[ -f "$p/velmora-guncellendi.path" ] || hata "velmora-guncellendi.path yok"
cp "$p/velmora-guncellendi.path" "$gecici/" 2>/dev/null || true
cikti="$(XDG_RUNTIME_DIR="$gecici/calisma" systemd-analyze verify --user --man=no \
  "$gecici/velmora.service" "$gecici/velmora-guncellendi.path" 2>&1)" ||
  hata "systemd-analyze verify: $cikti"
[ -z "$cikti" ] || hata "systemd-analyze verify şunları söyledi: $cikti"
# A crash or a failed start restarts the program; a deliberate exit (0: the
# window was closed) does not. After an update was handed to the package
# installer (also exit 0), the installed program file changing starts the
# unit again; the installer, started by the program, outlives its exit.
for satir in "Type=simple" "Restart=on-failure" "PartOf=graphical-session.target" \
  "After=graphical-session.target" "WantedBy=graphical-session.target" \
  "Wants=velmora-guncellendi.path" "KillMode=process"; do
  grep -qx "$satir" "$p/velmora.service" || hata "velmora.service'te '$satir' yok"
done
for satir in "PathChanged=/usr/bin/velmora" "Unit=velmora.service" \
  "PartOf=graphical-session.target"; do
  grep -qx "$satir" "$p/velmora-guncellendi.path" 2>/dev/null ||
    hata "velmora-guncellendi.path'te '$satir' yok"
done
# The service pulls the path unit in: it is never enabled on its own.
if grep -q '^\[Install\]' "$p/velmora-guncellendi.path" 2>/dev/null; then
  hata "velmora-guncellendi.path'in [Install] bölümü var"
fi
grep -q 'velmora-guncellendi.path' "$kok/cmake/paket.cmake" || hata "paket velmora-guncellendi.path'i kurmuyor"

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
