#!/usr/bin/env bash
# What a caller captures from the install scripts is what it asked for: on a
# machine where packages are missing, apt's chatter must not reach standard
# output. apt-get, dpkg-query and sudo are fakes on PATH that report every
# package missing and talk on standard output as apt does; nothing is
# installed. scripts/test.sh must stop with a clear message when the
# dependency script gives anything but one prefix folder.
set -euo pipefail
kok="$(cd "$(dirname "$0")/../.." && pwd)"
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT
hatalar=0
hata() {
  echo "HATA: $*" >&2
  hatalar=$((hatalar + 1))
}

sahte="$gecici/sahte"
mkdir -p "$sahte"
cat >"$sahte/apt-get" <<'SAHTE'
#!/usr/bin/env bash
echo "Selecting previously unselected package m4."
echo "(Reading database ... 5%"
exit 0
SAHTE
cat >"$sahte/dpkg-query" <<'SAHTE'
#!/usr/bin/env bash
echo "dpkg-query: no packages found matching $*" >&2
exit 1
SAHTE
cat >"$sahte/sudo" <<'SAHTE'
#!/usr/bin/env bash
exec "$@"
SAHTE
# Keeps the dependency script off the machine's apt sources: with no source
# entries it stops before anything is fetched or built.
cat >"$sahte/awk" <<'SAHTE'
#!/usr/bin/env bash
exit 0
SAHTE
chmod +x "$sahte"/*
export PATH="$sahte:$PATH"

cikti=$(bash "$kok/scripts/kur.sh" 2>"$gecici/kur.err") || hata "kur.sh çıkış kodu $?"
[ -z "$cikti" ] || hata "kur.sh standart çıktıya yazdı: $(printf '%s' "$cikti" | head -c 200)"
grep -q "Selecting previously" "$gecici/kur.err" || hata "kur.sh apt'nin çıktısını standart hataya vermeli"

# The dependency script with an empty cache: it installs (fakes), then stops
# before building. Its standard output must stay empty.
cikti=$(VELMORA_WINDOWS_ONBELLEK="$gecici/onbellek" VELMORA_WEBVIEW2_SDK="$gecici/yok" \
  HOME="$gecici" bash "$kok/scripts/windows-bagimliliklar.sh" 2>"$gecici/wb.err") &&
  hata "bağımlılık betiği sahte apt ile başarılı olmamalıydı"
[ -z "$cikti" ] || hata "bağımlılık betiği standart çıktıya yazdı: $(printf '%s' "$cikti" | head -c 200)"

# With a ready prefix it prints that folder alone.
onek=$(VELMORA_WINDOWS_ONBELLEK="$gecici/onbellek" bash "$kok/scripts/windows-bagimliliklar.sh" --onek)
mkdir -p "$onek"
touch "$onek/.tamam"
cikti=$(VELMORA_WINDOWS_ONBELLEK="$gecici/onbellek" bash "$kok/scripts/windows-bagimliliklar.sh")
[ "$cikti" = "$onek" ] || hata "hazır önekte çıktı yalnız önek olmalı: '$cikti'"

# scripts/test.sh given something that is not one prefix folder: a clear stop
# before CMake. The dependency script is replaced by one that talks.
kopya="$gecici/kopya"
mkdir -p "$kopya/scripts"
cp "$kok/scripts/test.sh" "$kok/CMakePresets.json" "$kopya/"
mv "$kopya/test.sh" "$kopya/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$kopya/scripts/kur.sh"
printf '#!/usr/bin/env bash\necho "Selecting previously unselected package m4."\necho /tmp\n' \
  >"$kopya/scripts/windows-bagimliliklar.sh"
if bash "$kopya/scripts/test.sh" windows >"$gecici/test.out" 2>&1; then
  hata "test.sh geçersiz önekle sürmemeliydi"
fi
grep -q "önek klasörü vermedi" "$gecici/test.out" ||
  hata "test.sh açık bir ileti vermedi: $(head -c 300 "$gecici/test.out")"

if [ "$hatalar" -ne 0 ]; then
  exit 1
fi
echo "tamam"
