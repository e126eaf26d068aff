#!/usr/bin/env bash
# Publishes a release: builds the Debian package (scripts/paketle.sh) and the
# Windows installers (scripts/paketle.sh windows), signs each with minisign
# and writes the update feed's answers beside them.
#
#   scripts/yayinla.sh [--platform linux|windows|hepsi] [--cikti KLASOR] [--adres URL]
#                      [--notlar METIN] [--acik-anahtar PUB] [--paket DEB]
#                      [--imza-sertifikasi PFX] [--windows-yapi KLASOR] [--program EXE]
#                      <sürüm> <gizli anahtar>
#
# The output folder (default build/yayin/<sürüm>) gets:
#   velmora-masaustu_<sürüm>_<arch>.deb          the package
#   Velmora_<sürüm>_x64-setup.exe                the Windows installer program (NSIS)
#   Velmora_<sürüm>_x64_tr-TR.msi                the Windows MSI package
#   <each of them>.minisig                       its signature, with the trusted
#                                                comment "surum:<sürüm> dosya:<file>"
#   guncelleme.json      the feed's answer with "platforms": "linux-x86_64-deb" and
#                        "linux-x86_64" (the package), "windows-x86_64-nsis" and
#                        "windows-x86_64" (the installer program), "windows-x86_64-msi"
#                        (the MSI package), each with "url" and "signature"
#   guncelleme-duz.json  the same answer with one "url" and "signature" at the top:
#                        the package's, or without one the installer program's
# "url" is --adres, "/" and the file's name; --adres defaults to the built-in
# server (VELMORA_VARSAYILAN_SUNUCU) followed by /api/indir.
#
# --platform picks what is released; by default both, or with --paket and/or
# --program only the platforms of what is given.
# --imza-sertifikasi signs the Windows programs, installers and the MSI package
# with Authenticode (its password, if any, from VELMORA_IMZA_PAROLASI); without
# it the Windows files are released unsigned, and the tool says so.
#
# Each minisign signature is checked against the public key the built program
# trusts (VELMORA_GUNCELLEME_ANAHTARI), or --acik-anahtar (a minisign .pub
# file): a release that the installed programs would refuse is never written.
# --paket publishes a package that is already built instead of building one;
# --program packs that velmora.exe (of version <sürüm>) into the Windows
# installers instead of building the release, taking velmora-bekle.* from
# --windows-yapi (a Windows build folder). Both then need --adres and
# --acik-anahtar, since there is no build to read them from. Nothing is
# written to the output folder unless every step worked.
set -euo pipefail
kok="$(cd "$(dirname "$0")/.." && pwd)"

kullanim() {
  echo "Kullanım: scripts/yayinla.sh [--platform linux|windows|hepsi] [--cikti KLASOR] [--adres URL]" >&2
  echo "                             [--notlar METIN] [--acik-anahtar PUB] [--paket DEB]" >&2
  echo "                             [--imza-sertifikasi PFX] [--windows-yapi KLASOR] [--program EXE]" >&2
  echo "                             <sürüm> <gizli anahtar>" >&2
  exit 2
}
dur() {
  echo "yayinla: $*" >&2
  exit 1
}

cikti="" adres="" notlar="" acik="" paket="" platform="" sertifika="" windows_yapi="" program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cikti | --adres | --notlar | --acik-anahtar | --paket | --platform | --imza-sertifikasi | \
      --windows-yapi | --program)
      [ $# -ge 2 ] || kullanim
      case "$1" in
        --cikti) cikti="$2" ;;
        --adres) adres="$2" ;;
        --notlar) notlar="$2" ;;
        --acik-anahtar) acik="$2" ;;
        --paket) paket="$2" ;;
        --platform) platform="$2" ;;
        --imza-sertifikasi) sertifika="$2" ;;
        --windows-yapi) windows_yapi="$2" ;;
        --program) program="$2" ;;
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
[ -z "$program" ] || [ -f "$program" ] || dur "program bulunamadı: $program"
[ -z "$sertifika" ] || [ -f "$sertifika" ] || dur "sertifika bulunamadı: $sertifika"
[ -z "$program" ] || [ -n "$windows_yapi" ] || dur "--program ile --windows-yapi da gerekli"
if [ -z "$platform" ]; then
  if [ -n "$paket" ] || [ -n "$program" ]; then
    platform=""
    [ -z "$paket" ] || platform="linux"
    [ -z "$program" ] || platform="${platform:+hepsi}"
    [ -n "$platform" ] || platform="windows"
  else
    platform=hepsi
  fi
fi
case "$platform" in
  linux) linux=1 windows="" ;;
  windows) linux="" windows=1 ;;
  hepsi) linux=1 windows=1 ;;
  *) dur "platform linux, windows ya da hepsi olmalı: $platform" ;;
esac
[ -n "$linux" ] || [ -z "$paket" ] || dur "--paket yalnız linux ile"
[ -n "$windows" ] || [ -z "$program$sertifika$windows_yapi" ] ||
  dur "--program, --imza-sertifikasi ve --windows-yapi yalnız windows ile"
for arac in minisign node base64; do
  command -v "$arac" >/dev/null || dur "$arac yok (scripts/kur.sh kurar)"
done
[ -z "$linux" ] || command -v dpkg-deb >/dev/null || dur "dpkg-deb yok (scripts/kur.sh kurar)"

gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT
mkdir "$gecici/yayin"
# The build whose settings name the trusted key and the server, when one is made here.
onbellek=""
deb="" setup="" msi="" mimari=""

if [ -n "$linux" ]; then
  if [ -z "$paket" ]; then
    # The version comes from the sources; the argument confirms it, and the
    # package's changelog and AppStream release list must name it too.
    kayit="$(dpkg-parsechangelog -l "$kok/paketleme/changelog" -S Version)"
    [ "$kayit" = "$surum" ] ||
      dur "paketleme/changelog'daki son sürüm $kayit; önce $surum için bir kayıt ekleyin"
    grep -q "<release version=\"$surum\"" "$kok/paketleme/com.quorin.velmora.metainfo.xml" ||
      dur "paketleme/com.quorin.velmora.metainfo.xml'de $surum için <release> yok"
    paket="$(bash "$kok/scripts/paketle.sh" | tail -n 1)"
    program_surumu="$("$kok/build/paket/velmora" --version)"
    [ "$program_surumu" = "velmora $surum" ] ||
      dur "program kendini \"$program_surumu\" diye tanıtıyor; CMakeLists.txt ve src/temel/urun.h'deki sürüm $surum olmalı"
    onbellek="$kok/build/paket/CMakeCache.txt"
  fi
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
  deb="velmora-masaustu_${surum}_${deb_mimari}.deb"
  cp "$paket" "$gecici/yayin/$deb"
fi

if [ -n "$windows" ]; then
  arg=(windows --cikti "$gecici/windows")
  [ -z "$sertifika" ] || arg+=(--imza-sertifikasi "$sertifika")
  [ -z "$windows_yapi" ] || arg+=(--yapi "$windows_yapi")
  if [ -n "$program" ]; then
    arg+=(--program "$program" --surum "$surum")
  else
    kaynak_surumu="$(sed -n 's/^inline constexpr const char\* SURUM = "\(.*\)";$/\1/p' "$kok/src/temel/urun.h")"
    [ "$kaynak_surumu" = "$surum" ] ||
      dur "src/temel/urun.h'deki sürüm $kaynak_surumu; CMakeLists.txt ve src/temel/urun.h'deki sürüm $surum olmalı"
    [ -n "$windows_yapi" ] || [ -n "$onbellek" ] || onbellek="$kok/build/windows-paket/CMakeCache.txt"
  fi
  [ -n "$sertifika" ] ||
    echo "yayinla: imza sertifikası (--imza-sertifikasi) yok: Windows kurulum dosyaları Authenticode ile imzasız" >&2
  bash "$kok/scripts/paketle.sh" "${arg[@]}" >"$gecici/windows.txt"
  setup="Velmora_${surum}_x64-setup.exe"
  msi="Velmora_${surum}_x64_tr-TR.msi"
  for f in "$setup" "$msi"; do
    [ -f "$gecici/windows/$f" ] || dur "kurulum dosyası yapılamadı: $f"
    mv "$gecici/windows/$f" "$gecici/yayin/$f"
  done
fi

if [ -n "$onbellek" ]; then
  if [ -z "$acik" ]; then
    sed -n 's/^VELMORA_GUNCELLEME_ANAHTARI:STRING=//p' "$onbellek" | base64 -d >"$gecici/guvenilen.pub" ||
      dur "VELMORA_GUNCELLEME_ANAHTARI okunamadı"
    acik="$gecici/guvenilen.pub"
  fi
  if [ -z "$adres" ]; then
    adres="$(sed -n 's/^VELMORA_VARSAYILAN_SUNUCU:STRING=//p' "$onbellek")/api/indir"
  fi
fi
[ -n "$acik" ] || dur "--paket ya da --program ile --acik-anahtar da gerekli"
[ -n "$adres" ] || dur "--paket ya da --program ile --adres de gerekli"
[[ "$adres" =~ ^https?:// ]] || dur "adres http:// ya da https:// ile başlamalı: $adres"

# Each file signed for its version and name; an encrypted secret key asks
# for its password here, once per file.
dosyalar=()
for ad in ${deb:+"$deb"} ${setup:+"$setup"} ${msi:+"$msi"}; do
  minisign -S -s "$gizli" -m "$gecici/yayin/$ad" -x "$gecici/yayin/$ad.minisig" \
    -t "surum:$surum dosya:$ad" >&2
  minisign -V -q -p "$acik" -m "$gecici/yayin/$ad" -x "$gecici/yayin/$ad.minisig" ||
    dur "imza, programın güvendiği açık anahtarla ($acik) doğrulanmıyor: yanlış gizli anahtar mı?"
  dosyalar+=("$ad" "$ad.minisig")
done

# Each platform key with its file: "<key>=<file>".
hedefler=()
[ -z "$linux" ] || hedefler+=("linux-$mimari-deb=$deb" "linux-$mimari=$deb")
[ -z "$windows" ] || hedefler+=("windows-x86_64-nsis=$setup" "windows-x86_64-msi=$msi" "windows-x86_64=$setup")
node - "$gecici/yayin" "$surum" "${adres%/}" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$notlar" "${hedefler[@]}" <<'JS'
'use strict';
const fs = require('fs');
const [klasor, version, adres, pub_date, notes, ...hedefler] = process.argv.slice(2);
const ortak = notes ? { version, notes, pub_date } : { version, pub_date };
const platforms = {};
for (const h of hedefler) {
  const i = h.indexOf('=');
  const dosya = h.slice(i + 1);
  const signature = fs.readFileSync(`${klasor}/${dosya}.minisig`).toString('base64');
  platforms[h.slice(0, i)] = { url: `${adres}/${dosya}`, signature };
}
const yaz = (ad, nesne) => fs.writeFileSync(`${klasor}/${ad}`, JSON.stringify(nesne, null, 2) + '\n');
yaz('guncelleme.json', { ...ortak, platforms });
// The flat answer has room for one file: the package, else the installer program.
yaz('guncelleme-duz.json', { ...ortak, ...Object.values(platforms)[0] });
JS

[ -n "$cikti" ] || cikti="$kok/build/yayin/$surum"
mkdir -p "$cikti"
for dosya in "${dosyalar[@]}" guncelleme.json guncelleme-duz.json; do
  mv -f "$gecici/yayin/$dosya" "$cikti/$dosya"
done
echo "yayın hazır: $cikti" >&2
ls -l "$cikti" >&2
