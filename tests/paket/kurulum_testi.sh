#!/usr/bin/env bash
# The release as a shop's IT person gets it, as root (as CI runs): builds and
# signs it with scripts/yayinla.sh (a throw-away key; the default path, which
# builds the release and the package), checks the package with lintian,
# installs it with apt, starts the installed program under Xvfb against the
# sample application until its window shows the sign-in page, checks the
# installed user unit, then purges the package and checks that nothing of it
# is left in /usr. Exit 77 (skipped) when not root.
set -euo pipefail
kok="$(cd "$(dirname "$0")/../.." && pwd)"
PAKET=velmora-masaustu

if [ "$(id -u)" -ne 0 ]; then
  echo "ATLANDI: paket testi root ister (paketi apt ile kurar ve kaldırır)"
  exit 77
fi
for arac in Xvfb xwininfo node curl lintian apt-get minisign; do
  command -v "$arac" >/dev/null || { echo "$arac yok (scripts/kur.sh kurar)" >&2; exit 1; }
done
if dpkg-query -W -f='${Status}' "$PAKET" 2>/dev/null | grep -q "install ok installed"; then
  # Left by an earlier run that was killed: this test is the only installer here.
  echo "$PAKET kurulu bulundu; önce kaldırılıyor"
  apt-get purge -y -qq "$PAKET" >/dev/null
fi

gecici="$(mktemp -d)"
chmod 0755 "$gecici"  # apt reads the package as its own user
pidler=()
temizle() {
  for p in "${pidler[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pidler[@]}"; do wait "$p" 2>/dev/null || true; done
  if dpkg-query -W -f='${Status}' "$PAKET" 2>/dev/null | grep -q "install ok installed"; then
    apt-get purge -y -qq "$PAKET" >/dev/null 2>&1 || true
  fi
  rm -rf "$gecici"
}
trap temizle EXIT
dur() {
  echo "HATA: $*" >&2
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
bekle() {
  local sure="$1"
  shift
  for _ in $(seq $((sure * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# 1. Release: build, package, sign, feed.
surum="$(dpkg-parsechangelog -l "$kok/paketleme/changelog" -S Version)"
minisign -G -W -q -p "$gecici/yayin.pub" -s "$gecici/yayin.key" >/dev/null
bash "$kok/scripts/yayinla.sh" --acik-anahtar "$gecici/yayin.pub" \
  --adres "http://127.0.0.1:9/api/indir" --cikti "$gecici/yayin" "$surum" "$gecici/yayin.key"
deb="$gecici/yayin/${PAKET}_${surum}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || dur "paket yok: $deb"
yorum="$(minisign -V -p "$gecici/yayin.pub" -m "$deb" -Q)" || dur "imza doğrulanmadı"
[ "$yorum" = "surum:$surum dosya:$(basename "$deb")" ] || dur "güvenilen yorum: $yorum"
for f in guncelleme.json guncelleme-duz.json; do
  grep -q "\"version\": \"$surum\"" "$gecici/yayin/$f" || dur "$f sürümü söylemiyor"
done

# 2. lintian: no errors; with -I, none of the hardening notes (the release is
# built with dpkg-buildflags' flags) and no reading of dpkg's database.
lintian -I --fail-on error "$deb" | tee "$gecici/lintian.txt" || dur "lintian hata buldu"
for etiket in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro \
  hardening-no-pie uses-dpkg-database-directly; do
  grep -q "$etiket" "$gecici/lintian.txt" && dur "lintian: $etiket"
done
echo "lintian: $(grep -c '^[WI]:' "$gecici/lintian.txt" || true) uyarı ya da not"

# 3. The package's own dependencies (shlibdeps) and what it holds.
bagimlilar="$(dpkg-deb -f "$deb" Depends)"
for b in libwebkitgtk-6.0-4 libgtk-4-1 libcurl4 libsqlite3-0 libsodium23 libcups2 ca-certificates; do
  [[ ", $bagimlilar," == *", $b "* || ", $bagimlilar," == *", $b,"* ]] || dur "bağımlılıklarda $b yok: $bagimlilar"
done
dpkg-deb -c "$deb" | awk '{print $2}' | grep -qvx "root/root" && dur "root'a ait olmayan dosya var"

# 4. Install as a person would.
(cd "$(dirname "$deb")" && apt-get install -y -q "./$(basename "$deb")")
dpkg -L "$PAKET" >"$gecici/liste"
[ "$(/usr/bin/velmora --version)" = "velmora $surum" ] || dur "kurulu program sürümü"
man -w velmora >/dev/null || dur "kılavuz bulunamadı"
appstreamcli validate --no-net --strict /usr/share/metainfo/com.quorin.velmora.metainfo.xml
desktop-file-validate /usr/share/applications/com.quorin.velmora.desktop
for boyut in 16 24 32 48 64 256; do
  [ -f "/usr/share/icons/hicolor/${boyut}x${boyut}/apps/com.quorin.velmora.png" ] || dur "simge $boyut"
done
# The unit as installed: no user manager runs here, so it is verified.
mkdir -m 0700 "$gecici/calisma"
cikti="$(XDG_RUNTIME_DIR="$gecici/calisma" systemd-analyze verify --user \
  /usr/lib/systemd/user/velmora.service /usr/lib/systemd/user/velmora-guncellendi.path 2>&1)" ||
  dur "systemd-analyze verify: $cikti"
[ -z "$cikti" ] || dur "systemd-analyze verify: $cikti"
[ -z "$(find /etc/systemd /usr/lib/systemd/user -name 'velmora*' -path '*.wants/*')" ] ||
  dur "birim kendiliğinden etkinleştirilmiş"

# 5. The installed program under Xvfb against the sample application.
exec 3>"$gecici/ekran"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pidler+=($!)
exec 3>&-
bekle 30 test -s "$gecici/ekran" || dur "Xvfb başlamadı"
ekran=":$(cat "$gecici/ekran")"

node "$kok/tools/ornek-sunucu/sunucu.js" --test >"$gecici/sunucu" 2>&1 &
pidler+=($!)
bekle 30 grep -q '^hazir' "$gecici/sunucu" || dur "örnek uygulama başlamadı"
port="$(sed -n 's/^port=//p' "$gecici/sunucu")"

mkdir -p "$gecici/ev"
env -i PATH=/usr/bin:/bin HOME="$gecici/ev" DISPLAY="$ekran" LANG=C.UTF-8 \
  VELMORA_SUNUCU="http://127.0.0.1:$port" LIBGL_ALWAYS_SOFTWARE=1 \
  WEBKIT_DISABLE_COMPOSITING_MODE=1 GTK_A11Y=none NO_AT_BRIDGE=1 GDK_BACKEND=x11 \
  GSETTINGS_BACKEND=memory /usr/bin/velmora >"$gecici/program" 2>&1 &
program=$!
pidler+=($program)

sayi() {
  curl -s "http://127.0.0.1:$port/test/sayac?yol=$1" | sed -n 's/.*"sayi":\([0-9]*\).*/\1/p'
}
# The sign-in page was asked for through the proxy, and its script was
# fetched: only a web view that parsed the page asks for it.
sayfa_acildi() {
  [ "$(sayi /login)" -ge 1 ] && [ "$(sayi /_next/static/chunks/uygulama.js)" -ge 1 ]
}
pencere_gorunur() {
  local kimlik
  kimlik="$(xwininfo -display "$ekran" -root -children | awk '/"Velmora"/ {print $1; exit}')"
  [ -n "$kimlik" ] && xwininfo -display "$ekran" -id "$kimlik" | grep -q "Map State: IsViewable"
}
acildi=""
for _ in $(seq 600); do
  kill -0 "$program" 2>/dev/null || break
  if sayfa_acildi && pencere_gorunur; then
    acildi=1
    break
  fi
  sleep 0.2
done
if [ -z "$acildi" ]; then
  cat "$gecici/program" >&2
  dur "kurulu programın penceresi giriş sayfasını göstermedi"
fi
[ -f "$gecici/ev/.local/share/com.quorin.velmora/velmora.db" ] || dur "veri klasörü yok"
kill "$program"
wait "$program" 2>/dev/null || true

# 6. Purge: every file of the package is gone; a folder stays only when
# another package owns it.
apt-get purge -y -q "$PAKET"
if dpkg-query -W -f='${Status}' "$PAKET" 2>/dev/null | grep -q "installed"; then
  dur "paket kaldırılmadı"
fi
kalan=0
while IFS= read -r yol; do
  [ -e "$yol" ] || [ -L "$yol" ] || continue
  if [ -d "$yol" ] && [ ! -L "$yol" ] && dpkg-query -S "$yol" >/dev/null 2>&1; then continue; fi
  echo "kaldı: $yol" >&2
  kalan=$((kalan + 1))
done <"$gecici/liste"
[ "$kalan" -eq 0 ] || dur "$kalan yol kaldı"
artik="$(find /usr -name '*velmora*' 2>/dev/null)"
[ -z "$artik" ] || dur "/usr'de kalanlar: $artik"
echo "paket kurulumu tamam: $(wc -l <"$gecici/liste") yol kuruldu ve kaldırıldı"
