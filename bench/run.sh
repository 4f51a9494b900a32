#!/usr/bin/env bash
# Benchmarks a whole run of production-report (Release build) on the example
# table beside two baselines on the same input: cat of the expected report,
# the least any program can do, and bench/report.awk, the same report in
# awk; and a run on the same table kept as a sheet (examples/wheat.csv),
# which must cost at most 1.5 x the instructions of the words. Prints wall
# times from hyperfine, with output to a pipe and no terminal attached, and
# instruction counts from callgrind, which stay the same on a noisy machine;
# then the ratios against the targets.
# Usage: bench/run.sh [RUNS]   (needs hyperfine and valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
program=build/release/src/production-report
table=examples/wheat.txt
sheet=examples/wheat.csv
expected=examples/wheat.expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# All three must write the very same report.
setsid -w "$program" <"$table" | cmp - "$expected"
setsid -w "$program" <"$sheet" | cmp - "$expected"
awk -f bench/report.awk "$table" | cmp - "$expected"

setsid -w hyperfine --style basic --warmup 50 --runs "$runs" --output=pipe \
  --export-csv "$work/times.csv" \
  -n cat "cat $expected" \
  -n awk "awk -f bench/report.awk $table" \
  -n production-report "$program < $table" \
  -n sheet "$program < $sheet" </dev/null >"$work/hyperfine.log" 2>&1

instructions() {
  setsid -w valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
cat_ir=$(instructions cat "$expected" </dev/null)
awk_ir=$(instructions awk -f bench/report.awk "$table" </dev/null)
program_ir=$(instructions "$program" <"$table")
sheet_ir=$(instructions "$program" <"$sheet")

awk -F, -v runs="$runs" -v cat_ir="$cat_ir" -v awk_ir="$awk_ir" -v program_ir="$program_ir" \
    -v sheet_ir="$sheet_ir" '
  NR > 1 { median[$1] = $4 }
  END {
    time_ratio = median["production-report"] / median["cat"]
    ir_ratio = program_ir / awk_ir
    sheet_ratio = sheet_ir / program_ir
    printf "wall time, median of %d runs:\n", runs
    printf "  %-18s %6.2f ms\n", "cat", median["cat"] * 1000
    printf "  %-18s %6.2f ms\n", "awk", median["awk"] * 1000
    printf "  %-18s %6.2f ms  (%.2f x cat, %.2f x awk)\n", "production-report",
           median["production-report"] * 1000, time_ratio, median["production-report"] / median["awk"]
    printf "  %-18s %6.2f ms  (%.2f x the words)\n", "sheet", median["sheet"] * 1000,
           median["sheet"] / median["production-report"]
    printf "instructions (callgrind):\n"
    printf "  %-18s %10d\n", "cat", cat_ir
    printf "  %-18s %10d\n", "awk", awk_ir
    printf "  %-18s %10d  (%.2f x awk)\n", "production-report", program_ir, ir_ratio
    printf "  %-18s %10d  (%.2f x the words)\n", "sheet", sheet_ir, sheet_ratio
    printf "targets: time at most 1.0 x cat: %s; instructions at most 0.35 x awk: %s; " \
           "sheet at most 1.5 x the words: %s\n",
           time_ratio <= 1.0 ? "met" : "missed", ir_ratio <= 0.35 ? "met" : "missed",
           sheet_ratio <= 1.5 ? "met" : "missed"
  }' "$work/times.csv"
