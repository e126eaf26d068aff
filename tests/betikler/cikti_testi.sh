#!/usr/bin/env bash
# What a caller captures from the install scripts is what it asked for: on a
# machine where packages are missing, apt's chatter must not reach standard
# output. apt-get, dpkg-query and sudo are fakes on PATH that report every
# package missing and talk on standard output as apt does; nothing is
# installed. scripts/test.sh must stop with a clear message when the
# dependency script gives anything but one prefix folder.
set -euo pipefail
kok="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=SCRIPTDIR/../ortak/betik_testi.sh
source "$kok/tests/ortak/betik_testi.sh"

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

# After the Windows suite, test.sh shows what scripts/wine-calistir.sh took
# of a hung program, and of one that failed without a word, from CTest's
# log, even when its second run passed, and
# keeps CTest's code; it retries nothing itself. cmake and ctest are fakes;
# ctest writes the log of one hang run again, beside a test that passed.
# The fake awk above would hide what test.sh prints, so the fakes here stand
# on the PATH as it was.
sahte2="$gecici/sahte2"
mkdir -p "$sahte2"
export PATH="$sahte2:${PATH#"$sahte:"}"
onek="$gecici/hazir-onek"
mkdir -p "$onek"
touch "$onek/.tamam"
printf '#!/usr/bin/env bash\necho %q\n' "$onek" >"$kopya/scripts/windows-bagimliliklar.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$sahte2/cmake"
cat >"$sahte2/ctest" <<'SAHTE'
#!/usr/bin/env bash
echo "$*" >>ctest.args
mkdir -p build/windows/Testing/Temporary
cat >build/windows/Testing/Temporary/LastTest.log <<'GUNLUK'
1/3 Test: Baska.Gecer
Output:
gecti
3/3 Test: AyarTest.OkuYazSil
Output:
wine-calistir: sessiz çıkış (kod 1, hiçbir şey yazmadı); bir kez daha çalıştırılıyor
[       OK ] AyarTest.OkuYazSil (2 ms)
2/3 Test: DuzVeTls/IletTest.Ilet/Duz
Output:
[ RUN      ] DuzVeTls/IletTest.Ilet/Duz
==== wine-calistir: test_vekil.exe 280 s içinde bitmedi (Linux süreci 42); bitirilmeden önceki durumu ====
  3 0x0000014000abcd iletiyi_bekle+0x10() [Z:\x.cpp:7] in test_vekil (0x1)
==== durumun sonu ====
wine-calistir: 280 s içinde bitmedi
wine-calistir: asıldı (durumu yukarıda); bir kez daha çalıştırılıyor
[       OK ] DuzVeTls/IletTest.Ilet/Duz (40 ms)
GUNLUK
exit "${SAHTE_CTEST_KODU:-0}"
SAHTE
chmod +x "$sahte2/cmake" "$sahte2/ctest"
for ctest_kodu in 0 8; do
  kod=0
  SAHTE_CTEST_KODU=$ctest_kodu bash "$kopya/scripts/test.sh" windows >"$gecici/test.out" 2>&1 || kod=$?
  [ "$kod" = "$ctest_kodu" ] || hata "test.sh ctest $ctest_kodu verince $kod ile çıktı"
  for beklenen in "2/3 Test: DuzVeTls/IletTest.Ilet/Duz" "iletiyi_bekle+0x10()" "asıldı (durumu yukarıda)" \
    "3/3 Test: AyarTest.OkuYazSil" "sessiz çıkış (kod 1"; do
    grep -qF "$beklenen" "$gecici/test.out" || hata "test.sh asılmayı göstermedi ($beklenen): $(head -c 300 "$gecici/test.out")"
  done
  if grep -qE "Baska.Gecer|gecti|OK \]" "$gecici/test.out"; then
    hata "test.sh asılmadan başkasını da gösterdi: $(head -c 300 "$gecici/test.out")"
  fi
done
grep -q -- "--repeat" "$kopya/ctest.args" && hata "test.sh ctest'e yeniden deneme vermemeli: $(cat "$kopya/ctest.args")"

if [ "$hatalar" -ne 0 ]; then
  exit 1
fi
echo "tamam"
