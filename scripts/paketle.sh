#!/usr/bin/env bash
# Builds the program for release and packs it.
#
#   scripts/paketle.sh
#     The Debian package through CPack (the "paket" preset: release build
#     without tests and benchmarks). The last line on stdout is its path:
#       build/paket/paketler/velmora-masaustu_<version>_<arch>.deb
#
#   scripts/paketle.sh windows [--cikti KLASOR] [--imza-sertifikasi PFX]
#                              [--yapi KLASOR] [--program EXE --surum SÜRÜM]
#     The Windows installers from the Windows release build (the
#     "windows-paket" preset, cross-built): the installer program
#     Velmora_<version>_x64-setup.exe (NSIS) and the MSI package
#     Velmora_<version>_x64_tr-TR.msi (wixl), both per user, in
#     build/windows-paket/kurulum/ (--cikti elsewhere). The last two lines on
#     stdout are their paths.
#     --imza-sertifikasi: Authenticode-signs the programs inside, the
#       installer, its uninstaller and the MSI package (scripts/windows-imzala.sh;
#       the certificate's password, if any, from VELMORA_IMZA_PAROLASI).
#     --yapi: a Windows build folder to take velmora.exe and velmora-bekle.*
#       from instead of building the release (tests use their own build).
#     --program: the velmora.exe to pack instead of the build's; --surum then
#       names its version (otherwise the version comes from the sources).
#
# Progress goes to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
kok="$PWD"

if [ "${1:-}" != windows ]; then
  [ $# -eq 0 ] || {
    echo "Kullanım: scripts/paketle.sh [windows ...]" >&2
    exit 2
  }
  bash scripts/kur.sh >&2
  cmake --preset paket >/dev/null
  cmake --build --preset paket --target package >&2

  surum="$(./build/paket/velmora --version | cut -d' ' -f2)"
  paket="build/paket/paketler/velmora-masaustu_${surum}_$(dpkg --print-architecture).deb"
  if [ ! -f "$paket" ]; then
    echo "paket bulunamadı: $paket" >&2
    exit 1
  fi
  echo "$PWD/$paket"
  exit 0
fi
shift

kullanim() {
  echo "Kullanım: scripts/paketle.sh windows [--cikti KLASOR] [--imza-sertifikasi PFX]" >&2
  echo "                                     [--yapi KLASOR] [--program EXE --surum SÜRÜM]" >&2
  exit 2
}
dur() {
  echo "paketle: $*" >&2
  exit 1
}

cikti="" sertifika="" yapi="" program="" surum=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || kullanim
  case "$1" in
    --cikti) cikti="$2" ;;
    --imza-sertifikasi) sertifika="$2" ;;
    --yapi) yapi="$2" ;;
    --program) program="$2" ;;
    --surum) surum="$2" ;;
    *) kullanim ;;
  esac
  shift 2
done
[ -z "$program" ] || [ -n "$surum" ] || dur "--program ile --surum da gerekli"
[ -z "$sertifika" ] || [ -f "$sertifika" ] || dur "sertifika bulunamadı: $sertifika"

bash scripts/kur.sh >&2
# The toolchain, wine, the installer tools and the prefix with WebView2Loader.dll.
onek="${VELMORA_WINDOWS_ONEK:-$(bash scripts/windows-bagimliliklar.sh)}"
[ -f "$onek/bin/WebView2Loader.dll" ] || dur "WebView2Loader.dll yok: $onek/bin"
for arac in makensis wixl x86_64-w64-mingw32-strip; do
  command -v "$arac" >/dev/null || dur "$arac yok (scripts/windows-bagimliliklar.sh ve scripts/kur.sh kurar)"
done
[ -z "$sertifika" ] || command -v osslsigncode >/dev/null || dur "osslsigncode yok"

if [ -z "$yapi" ]; then
  VELMORA_WINDOWS_ONEK="$onek" cmake --preset windows-paket >/dev/null
  VELMORA_WINDOWS_ONEK="$onek" cmake --build --preset windows-paket \
    --target velmora velmora-bekle velmora-bekle-dll >&2
  yapi="$kok/build/windows-paket"
fi
[ -n "$program" ] || program="$yapi/velmora.exe"
if [ -z "$surum" ]; then
  surum="$(sed -n 's/^inline constexpr const char\* SURUM = "\(.*\)";$/\1/p' src/temel/urun.h)"
fi
[[ "$surum" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || dur "sürüm X.Y.Z biçiminde olmalı: $surum"
for f in "$program" "$yapi/velmora-bekle.exe" "$yapi/velmora-bekle.dll"; do
  [ -f "$f" ] || dur "bulunamadı: $f"
done
[ -n "$cikti" ] || cikti="$kok/build/windows-paket/kurulum"
mkdir -p "$cikti"
cikti="$(cd "$cikti" && pwd)"

sahne="$(mktemp -d)"
trap 'rm -rf "$sahne"' EXIT
# What the installers carry; the programs without their symbols.
x86_64-w64-mingw32-strip -o "$sahne/velmora.exe" "$program"
x86_64-w64-mingw32-strip -o "$sahne/velmora-bekle.exe" "$yapi/velmora-bekle.exe"
x86_64-w64-mingw32-strip -o "$sahne/velmora-bekle.dll" "$yapi/velmora-bekle.dll"
cp "$onek/bin/WebView2Loader.dll" "$onek/bin/WebView2Loader-LICENSE.txt" "$sahne/"
sed 's/$/\r/' paketleme/copyright >"$sahne/LISANS.txt"
cp paketleme/windows/velmora.wxs "$sahne/"

nsis_imza=()
if [ -n "$sertifika" ]; then
  export VELMORA_IMZA_SERTIFIKASI="$sertifika"
  for f in velmora.exe velmora-bekle.exe velmora-bekle.dll; do
    bash scripts/windows-imzala.sh "$sahne/$f"
  done
  nsis_imza=("-DIMZALA=bash $kok/scripts/windows-imzala.sh")
else
  echo "paketle: imza sertifikası verilmedi; kurulum dosyaları Authenticode ile imzasız" >&2
fi

setup="$cikti/Velmora_${surum}_x64-setup.exe"
msi="$cikti/Velmora_${surum}_x64_tr-TR.msi"
rm -f "$setup" "$msi"
makensis -V2 -DSURUM="$surum" -DKAYNAK="$sahne" -DCIKTI="$setup" "${nsis_imza[@]}" \
  paketleme/windows/velmora.nsi >&2
# The MSI package's mark; the installer program writes its own.
printf 'msi\r\n' >"$sahne/kurulum-turu.txt"
# wixl finds the files relative to the folder it runs in.
(cd "$sahne" && wixl -a x64 -D Surum="$surum" -o "$msi" velmora.wxs) >&2
if [ -n "$sertifika" ]; then
  bash scripts/windows-imzala.sh "$msi"
fi
echo "$setup"
echo "$msi"
