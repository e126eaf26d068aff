#!/usr/bin/env bash
# Builds the fuzz preset and runs every harness for the given seconds each
# (30 by default), starting from its seeds in fuzz/tohum/<harness>/. The
# seeds are copied to a scratch corpus, so the repository's never grow.
# Prints executions per harness; exits non-zero on any finding, whose input
# is kept under build/fuzz/bulgular/. Harnesses run side by side, one per core
# (VELMORA_FUZZ_IS sets how many).
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
SURE="${1:-30}"
bash scripts/kur.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

BULGULAR="$PWD/build/fuzz/bulgular"
mkdir -p "$BULGULAR"
CALISMA="$(mktemp -d)"
trap 'rm -rf "$CALISMA"' EXIT
export ASAN_OPTIONS="abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Harnesses run side by side, one per core: each is single-threaded, and
# CI's time is bounded.
IS="${VELMORA_FUZZ_IS:-$(nproc)}"

kos() {
  local program="$1" ad derlem kayit
  ad="${program##*/fuzz_}"
  derlem="$CALISMA/$ad"
  mkdir -p "$derlem"
  if [ -d "fuzz/tohum/$ad" ]; then cp -r "fuzz/tohum/$ad/." "$derlem/"; fi
  kayit="$CALISMA/$ad.log"
  if "$program" -max_total_time="$SURE" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BULGULAR/$ad-" "$derlem" >"$kayit" 2>&1; then
    echo ok >"$CALISMA/$ad.sonuc"
  else
    echo FINDING >"$CALISMA/$ad.sonuc"
  fi
}

programlar=(build/fuzz/fuzz/fuzz_*)
calisan_is=0
for program in "${programlar[@]}"; do
  if [ "$calisan_is" -ge "$IS" ]; then
    wait -n || true
    calisan_is=$((calisan_is - 1))
  fi
  kos "$program" &
  calisan_is=$((calisan_is + 1))
done
wait

bulgu=0
printf '%-16s %14s %10s  %s\n' harness executions exec/s result
for program in "${programlar[@]}"; do
  ad="${program##*/fuzz_}"
  kayit="$CALISMA/$ad.log"
  sonuc="$(cat "$CALISMA/$ad.sonuc" 2>/dev/null || echo FINDING)"
  calisan="$(sed -n 's/^stat::number_of_executed_units: *//p' "$kayit" | tail -n1)"
  hiz="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$kayit" | tail -n1)"
  printf '%-16s %14s %10s  %s\n' "$ad" "${calisan:-?}" "${hiz:-?}" "$sonuc"
  if [ "$sonuc" != ok ]; then
    bulgu=1
    grep -E 'ERROR|runtime error|denetim|Test unit written|SUMMARY' "$kayit" | head -n 20 || true
    tail -n 40 "$kayit" > "$BULGULAR/$ad.log-son"
  fi
done
exit "$bulgu"
