#!/usr/bin/env bash
# Builds the fuzz preset and runs every harness for the given seconds each
# (30 by default), starting from its seeds in fuzz/tohum/<harness>/. The
# seeds are copied to a scratch corpus, so the repository's never grow.
# Prints executions per harness; exits non-zero on any finding, whose input
# is kept under build/fuzz/bulgular/.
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

bulgu=0
printf '%-16s %14s %10s  %s\n' harness executions exec/s result
for program in build/fuzz/fuzz/fuzz_*; do
  ad="${program##*/fuzz_}"
  derlem="$CALISMA/$ad"
  mkdir -p "$derlem"
  if [ -d "fuzz/tohum/$ad" ]; then cp -r "fuzz/tohum/$ad/." "$derlem/"; fi
  kayit="$CALISMA/$ad.log"
  sonuc=ok
  if ! "$program" -max_total_time="$SURE" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BULGULAR/$ad-" "$derlem" >"$kayit" 2>&1; then
    sonuc=FINDING
    bulgu=1
  fi
  calisan="$(sed -n 's/^stat::number_of_executed_units: *//p' "$kayit" | tail -n1)"
  hiz="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$kayit" | tail -n1)"
  printf '%-16s %14s %10s  %s\n' "$ad" "${calisan:-?}" "${hiz:-?}" "$sonuc"
  if [ "$sonuc" != ok ]; then
    grep -E 'ERROR|runtime error|denetim|Test unit written|SUMMARY' "$kayit" | head -n 20 || true
    tail -n 40 "$kayit" > "$BULGULAR/$ad.log-son"
  fi
done
exit "$bulgu"
