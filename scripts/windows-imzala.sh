#!/usr/bin/env bash
# Signs one Windows file (program, DLL, installer or MSI package) in place
# with Authenticode: osslsigncode, SHA-256.
#   VELMORA_IMZA_SERTIFIKASI=<pfx> scripts/windows-imzala.sh FILE
# The certificate's password, if it has one, comes from VELMORA_IMZA_PAROLASI
# and reaches osslsigncode through a private file, never its command line
# (which every user of the machine can read). VELMORA_IMZA_ZAMAN_DAMGASI=<URL
# of an RFC 3161 time-stamp server> adds a time stamp, so the signature stays
# valid after the certificate expires.
set -euo pipefail
[ $# -eq 1 ] || {
  echo "Kullanım: VELMORA_IMZA_SERTIFIKASI=<pfx> scripts/windows-imzala.sh DOSYA" >&2
  exit 2
}
dosya="$1"
sertifika="${VELMORA_IMZA_SERTIFIKASI:-}"
[ -f "$sertifika" ] || {
  echo "windows-imzala: VELMORA_IMZA_SERTIFIKASI bir .pfx dosyası olmalı" >&2
  exit 1
}
[ -f "$dosya" ] || {
  echo "windows-imzala: dosya yok: $dosya" >&2
  exit 1
}
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT
arg=(sign -pkcs12 "$sertifika" -h sha256 -n Velmora)
if [ -n "${VELMORA_IMZA_PAROLASI+x}" ]; then
  (umask 077 && printf '%s' "$VELMORA_IMZA_PAROLASI" >"$gecici/parola")
  arg+=(-readpass "$gecici/parola")
fi
if [ -n "${VELMORA_IMZA_ZAMAN_DAMGASI:-}" ]; then
  arg+=(-ts "$VELMORA_IMZA_ZAMAN_DAMGASI")
fi
osslsigncode "${arg[@]}" -in "$dosya" -out "$gecici/imzali" >&2
# Written over the file, so its mode and name stay.
cat "$gecici/imzali" >"$dosya"
