#!/usr/bin/env bash
# scripts/wine-calistir.sh on a program that hangs: before ending it, the
# stack of each of its threads goes to standard error under a heading; then
# it runs once more. A program that fails printing nothing is run once more
# too; nothing else is. A short limit stands for
# the suite's 280 s, long enough for a program to start on a busy machine.
#   tests/betikler/wine_calistir_testi.sh ASILAN_EXE
set -euo pipefail
kok="$(cd "$(dirname "$0")/../.." && pwd)"
program=$1
# shellcheck source=SCRIPTDIR/../ortak/betik_testi.sh
source "$kok/tests/ortak/betik_testi.sh"
say() { grep -c -- "$1" "$2" || true; }
sure=10

# args | code | output lines and how often (_ for a space) | states taken | runs again
vakalar=(
  "bekle|124|basladi:2|2|1"
  "ilk-kez-bekle Z:$gecici/isaret|0|basladi:1 ikinci:1|1|1"
  "cik 3|3|cikiyor_3:1|0|0"
  "sessiz 4|4||0|1"
  "ilk-kez-sessiz Z:$gecici/sessiz|0|ikinci:1|0|1"
)
for vaka in "${vakalar[@]}"; do
  IFS='|' read -r argumanlar beklenen_kod satirlar durumlar tekrar <<<"$vaka"
  read -r -a a <<<"$argumanlar"
  onceki=$hatalar
  kod=0
  VELMORA_WINE_SURESI=$sure "$kok/scripts/wine-calistir.sh" "$program" "${a[@]}" \
    >"$gecici/out.crlf" 2>"$gecici/err" || kod=$?
  tr -d '\r' <"$gecici/out.crlf" >"$gecici/out"
  ad="asilan.exe $argumanlar"
  [ "$kod" = "$beklenen_kod" ] || hata "$ad: çıkış kodu $kod, beklenen $beklenen_kod"
  for s in $satirlar; do
    satir=${s%:*}
    [ "$(say "^${satir/_/ }\$" "$gecici/out")" = "${s##*:}" ] ||
      hata "$ad: çıktıda '${satir/_/ }' ${s##*:} kez olmalıydı: $(head -c 300 "$gecici/out")"
  done
  [ "$(say '^==== wine-calistir: .* bitmedi' "$gecici/err")" = "$durumlar" ] ||
    hata "$ad: $durumlar durum başlığı olmalıydı"
  [ "$(say "^wine-calistir: $sure s içinde bitmedi\$" "$gecici/err")" = "$durumlar" ] ||
    hata "$ad: 'bitmedi' satırı $durumlar kez olmalıydı"
  [ "$(say '^==== durumun sonu ====$' "$gecici/err")" = "$durumlar" ] || hata "$ad: durumun sonu eksik"
  [ "$(say 'bir kez daha çalıştırılıyor$' "$gecici/err")" = "$tekrar" ] ||
    hata "$ad: yeniden çalıştırma satırı $tekrar kez olmalıydı"
  if [ "$durumlar" -gt 0 ]; then
    # Both threads' stacks, named from the program's debug information.
    for islev in ana_is_parcacigi_bekliyor yan_is_parcacigi_bekliyor; do
      [ "$(say " $islev+0x[0-9a-f]*(" "$gecici/err")" = "$durumlar" ] ||
        hata "$ad: $islev her durumun yığınında bir kez olmalıydı"
    done
    grep -q "^--- makinedeki wine süreçleri (ps) ---$" "$gecici/err" || hata "$ad: ps bölümü yok"
    # The hung runs are ended, not left behind.
    while read -r pid; do
      if kill -0 "$pid" 2>/dev/null; then
        hata "$ad: asılan süreç $pid bitirilmedi"
      fi
    done < <(sed -n 's/^==== wine-calistir: .*(Linux süreci \([0-9]*\)).*/\1/p' "$gecici/err")
  fi
  if [ "$hatalar" -ne "$onceki" ]; then
    echo "--- $ad: standart hata ---" >&2
    head -c 6000 "$gecici/err" >&2
  fi
done

# Stopped from outside before its limit (as tests/ev/program_windows.sh
# does), it ends the program with itself and passes on what it printed; the
# pipe it writes to is closed, or this would wait here.
kod=0
timeout 3 "$kok/scripts/wine-calistir.sh" "$program" bekle 2>"$gecici/err" | tr -d '\r' >"$gecici/out" ||
  kod=$?
[ "$kod" = 124 ] || hata "dışarıdan durdurulan: çıkış kodu $kod"
grep -qx basladi "$gecici/out" || hata "dışarıdan durdurulan: çıktısı geçmedi: $(head -c 300 "$gecici/out")"
grep -q '^==== wine-calistir: ' "$gecici/err" && hata "dışarıdan durdurulan: durum alınmamalıydı"
kalan=$(ps -eo stat=,args= | awk '$1 !~ /^Z/ && /[v]elmora_asilan[.]exe bekle/')
[ -z "$kalan" ] || hata "dışarıdan durdurulan program sürüyor: $kalan"

if [ "$hatalar" -ne 0 ]; then
  exit 1
fi
echo "tamam"
