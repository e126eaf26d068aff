#!/usr/bin/env bash
# Publishes a release: builds the package (scripts/paketle.sh), signs it with
# minisign and writes the update feed's answers beside it.
#
#   scripts/yayinla.sh [--cikti KLASOR] [--adres URL] [--notlar METIN]
#                      [--acik-anahtar PUB] [--paket DEB] <sürüm> <gizli anahtar>
#
# The output folder (default build/yayin/<sürüm>) gets:
#   velmora-masaustu_<sürüm>_<arch>.deb          the package
#   velmora-masaustu_<sürüm>_<arch>.deb.minisig  its signature, with the trusted
#                                                comment "surum:<sürüm> dosya:<file>"
#   guncelleme.json      the feed's answer with "platforms" ("linux-x86_64-deb"
#                        and "linux-x86_64", each with "url" and "signature")
#   guncelleme-duz.json  the same answer with "url" and "signature" at the top
# "url" is --adres, "/" and the package's file name; --adres defaults to the
# built-in server (VELMORA_VARSAYILAN_SUNUCU) followed by /api/indir.
#
# The signature is checked against the public key the built program trusts
# (VELMORA_GUNCELLEME_ANAHTARI), or --acik-anahtar (a minisign .pub file):
# a release that the installed programs would refuse is never written.
# --paket publishes a package that is already built instead of building one;
# it then needs --adres and --acik-anahtar, since there is no build to read
# them from. Nothing is written to the output folder unless every step worked.
set -euo pipefail
kok="$(cd "$(dirname "$0")/.." && pwd)"

kullanim() {
  echo "Kullanım: scripts/yayinla.sh [--cikti KLASOR] [--adres URL] [--notlar METIN]" >&2
  echo "                             [--acik-anahtar PUB] [--paket DEB] <sürüm> <gizli anahtar>" >&2
  exit 2
}
dur() {
  echo "yayinla: $*" >&2
  exit 1
}

cikti="" adres="" notlar="" acik="" paket=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cikti | --adres | --notlar | --acik-anahtar | --paket)
      [ $# -ge 2 ] || kullanim
      case "$1" in
        --cikti) cikti="$2" ;;
        --adres) adres="$2" ;;
        --notlar) notlar="$2" ;;
        --acik-anahtar) acik="$2" ;;
        --paket) paket="$2" ;;
      esac
      shift 2
      ;;
    --) shift; break ;;
    -*) kullanim ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || kullanim
surum="$1"
gizli="$2"

[[ "$surum" =~ ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$ ]] ||
  dur "sürüm X.Y.Z biçiminde olmalı: $surum"
[ -f "$gizli" ] || dur "gizli anahtar bulunamadı: $gizli"
[ -z "$acik" ] || [ -f "$acik" ] || dur "açık anahtar bulunamadı: $acik"
[ -z "$paket" ] || [ -f "$paket" ] || dur "paket bulunamadı: $paket"
for arac in minisign dpkg-deb node base64; do
  command -v "$arac" >/dev/null || dur "$arac yok (scripts/kur.sh kurar)"
done

gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT

if [ -z "$paket" ]; then
  # The version comes from the sources; the argument confirms it, and the
  # package's changelog and AppStream release list must name it too.
  kayit="$(dpkg-parsechangelog -l "$kok/paketleme/changelog" -S Version)"
  [ "$kayit" = "$surum" ] ||
    dur "paketleme/changelog'daki son sürüm $kayit; önce $surum için bir kayıt ekleyin"
  grep -q "<release version=\"$surum\"" "$kok/paketleme/com.quorin.velmora.metainfo.xml" ||
    dur "paketleme/com.quorin.velmora.metainfo.xml'de $surum için <release> yok"
  paket="$(bash "$kok/scripts/paketle.sh" | tail -n 1)"
  program="$("$kok/build/paket/velmora" --version)"
  [ "$program" = "velmora $surum" ] ||
    dur "program kendini \"$program\" diye tanıtıyor; CMakeLists.txt ve src/temel/urun.h'deki sürüm $surum olmalı"
  onbellek="$kok/build/paket/CMakeCache.txt"
  if [ -z "$acik" ]; then
    sed -n 's/^VELMORA_GUNCELLEME_ANAHTARI:STRING=//p' "$onbellek" | base64 -d >"$gecici/guvenilen.pub" ||
      dur "VELMORA_GUNCELLEME_ANAHTARI okunamadı"
    acik="$gecici/guvenilen.pub"
  fi
  if [ -z "$adres" ]; then
    adres="$(sed -n 's/^VELMORA_VARSAYILAN_SUNUCU:STRING=//p' "$onbellek")/api/indir"
  fi
fi
[ -n "$acik" ] || dur "--paket ile --acik-anahtar da gerekli"
[ -n "$adres" ] || dur "--paket ile --adres de gerekli"
[[ "$adres" =~ ^https?:// ]] || dur "adres http:// ya da https:// ile başlamalı: $adres"

# The package must be ours, of this version, for a known architecture.
[ "$(dpkg-deb -f "$paket" Package)" = velmora-masaustu ] || dur "velmora-masaustu paketi değil: $paket"
[ "$(dpkg-deb -f "$paket" Version)" = "$surum" ] ||
  dur "paketin sürümü $(dpkg-deb -f "$paket" Version), $surum değil: $paket"
deb_mimari="$(dpkg-deb -f "$paket" Architecture)"
case "$deb_mimari" in
  amd64) mimari=x86_64 ;;
  arm64) mimari=aarch64 ;;
  *) dur "bilinmeyen mimari: $deb_mimari" ;;
esac

ad="velmora-masaustu_${surum}_${deb_mimari}.deb"
mkdir "$gecici/yayin"
cp "$paket" "$gecici/yayin/$ad"
# An encrypted secret key asks for its password here.
minisign -S -s "$gizli" -m "$gecici/yayin/$ad" -x "$gecici/yayin/$ad.minisig" \
  -t "surum:$surum dosya:$ad" >&2
minisign -V -q -p "$acik" -m "$gecici/yayin/$ad" -x "$gecici/yayin/$ad.minisig" ||
  dur "imza, programın güvendiği açık anahtarla ($acik) doğrulanmıyor: yanlış gizli anahtar mı?"

node - "$gecici/yayin" "$surum" "${adres%/}/$ad" "$(base64 -w0 "$gecici/yayin/$ad.minisig")" \
  "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "linux-$mimari" "$notlar" <<'JS'
'use strict';
const fs = require('fs');
const [klasor, version, url, signature, pub_date, platform, notes] = process.argv.slice(2);
const ortak = notes ? { version, notes, pub_date } : { version, pub_date };
const hedef = { url, signature };
const yaz = (ad, nesne) => fs.writeFileSync(`${klasor}/${ad}`, JSON.stringify(nesne, null, 2) + '\n');
yaz('guncelleme.json', { ...ortak, platforms: { [`${platform}-deb`]: hedef, [platform]: hedef } });
yaz('guncelleme-duz.json', { ...ortak, ...hedef });
JS

[ -n "$cikti" ] || cikti="$kok/build/yayin/$surum"
mkdir -p "$cikti"
for dosya in "$ad" "$ad.minisig" guncelleme.json guncelleme-duz.json; do
  mv -f "$gecici/yayin/$dosya" "$cikti/$dosya"
done
echo "yayın hazır: $cikti" >&2
ls -l "$cikti" >&2
