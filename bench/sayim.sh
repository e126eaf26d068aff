#!/usr/bin/env bash
# Per request, for each measure of bench_sayim: the instructions of every
# thread of the process (callgrind; two runs of n and 2n rounds, so start-up
# and warm-up cancel out) and the context switches (a plain run of n rounds).
# Instruction counts do not depend on what else the machine is doing.
#   bench/sayim.sh [build folder (build/release)] [n (200)] [measure ...]
set -euo pipefail
cd "$(dirname "$0")/.."
YAPI=${1:-build/release}
N=${2:-200}
shift $(( $# > 2 ? 2 : $# ))
OLCULER=("$@")
[ ${#OLCULER[@]} -gt 0 ] || OLCULER=(isabet ciplak_sqlite ilet ilet_dongude ilet_kabukta ciplak_curl ilet64 ilet64_kabukta
  ciplak_curl64)
PROGRAM="$YAPI/bench/bench_sayim"
[ -x "$PROGRAM" ] || { echo "$PROGRAM yok: önce cmake --build --preset release --target bench_sayim" >&2; exit 1; }

komut() {  # olcu tur -> instructions of the whole run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$PROGRAM" "$1" "$2" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-14s %14s %16s\n' "ölçü" "komut/istek" "bağlam/istek"
for o in "${OLCULER[@]}"; do
  tur_basina=1
  case "$o" in *64 | ilet64_kabukta | ilet_dongude | ilet_kabukta) tur_basina=64 ;; esac
  bir=$(komut "$o" "$N")
  iki=$(komut "$o" $((2 * N)))
  baglam=$("$PROGRAM" "$o" "$N" | sed -n 's/.*başına \([0-9.]*\) bağlam.*/\1/p')
  printf '%-14s %14d %16s\n' "$o" $(( (iki - bir) / (N * tur_basina) )) "$baglam"
done
