#!/usr/bin/env bash
# Benchmarks a whole run of production-report (Release build) on the example
# table beside two baselines on the same input: cat of the expected report,
# the least any program can do, and bench/report.awk, the same report in
# awk. Prints wall times from hyperfine, with output to a pipe and no
# terminal attached, and instruction counts from callgrind, which stay the
# same on a noisy machine, for the text report and each other format, and
# for the same table kept as a sheet (examples/wheat.csv); then the ratios
# against the targets.
# With --markdown, the figures come as README.md's Performance section
# holds them: a line that names the machine and the day, then the figures.
# Usage: bench/run.sh [--markdown] [RUNS]   (needs hyperfine and valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
markdown=false
if [[ ${1:-} == --markdown ]]; then
  markdown=true
  shift
fi
runs=${1:-500}

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
program=build/release/src/production-report
table=examples/wheat.txt
sheet=examples/wheat.csv
expected=examples/wheat.expected
formats=(csv json html)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# All must write the very same report.
setsid -w "$program" <"$table" | cmp - "$expected"
setsid -w "$program" <"$sheet" | cmp - "$expected"
awk -f bench/report.awk "$table" | cmp - "$expected"

commands=(-n cat "cat $expected" -n awk "awk -f bench/report.awk $table"
          -n text "$program < $table" -n sheet "$program < $sheet")
for format in "${formats[@]}"; do
  commands+=(-n "$format" "$program --format=$format < $table")
done
setsid -w hyperfine --style basic --warmup 50 --runs "$runs" --output=pipe \
  --export-csv "$work/times.csv" "${commands[@]}" </dev/null >"$work/hyperfine.log" 2>&1

instructions() {
  setsid -w valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
{
  echo "cat $(instructions cat "$expected" </dev/null)"
  echo "awk $(instructions awk -f bench/report.awk "$table" </dev/null)"
  echo "text $(instructions "$program" <"$table")"
  echo "sheet $(instructions "$program" <"$sheet")"
  for format in "${formats[@]}"; do
    echo "$format $(instructions "$program" --format="$format" <"$table")"
  done
} >"$work/instructions.txt"
for format in "${formats[@]}"; do
  echo "$format $("$program" --format="$format" <"$table" | wc -c)"
done >"$work/sizes.txt"

if $markdown; then
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  # shellcheck disable=SC1091  # the system's own file
  system=$(. /etc/os-release && echo "$PRETTY_NAME")
  # shellcheck disable=SC2016  # the backquotes are Markdown's
  printf 'On a %s-core %s machine (%s) on %s, `bench/run.sh --markdown %s` printed:\n\n```text\n' \
    "$(nproc)" "$system" "$cpu" "$(date -u +%F)" "$runs"
fi
awk -F, -v runs="$runs" -v formats="${formats[*]}" '
  FILENAME ~ /instructions/ { split($0, f, " "); ir[f[1]] = f[2]; next }
  FILENAME ~ /sizes/ { split($0, f, " "); size[f[1]] = f[2]; next }
  FNR > 1 { median[$1] = $4 }
  END {
    time_ratio = median["text"] / median["cat"]
    ir_ratio = ir["text"] / ir["awk"]
    printf "wall time, median of %d runs:\n", runs
    printf "  %-18s %6.2f ms\n", "cat", median["cat"] * 1000
    printf "  %-18s %6.2f ms\n", "awk", median["awk"] * 1000
    printf "  %-18s %6.2f ms  (%.2f x cat, %.2f x awk)\n", "text", median["text"] * 1000,
           time_ratio, median["text"] / median["awk"]
    printf "  %-18s %6.2f ms  (%.2f x cat, %.2f x text)\n", "sheet", median["sheet"] * 1000,
           median["sheet"] / median["cat"], median["sheet"] / median["text"]
    n = split(formats, names, " ")
    for (i = 1; i <= n; ++i) {
      printf "  %-18s %6.2f ms  (%.2f x cat, %.2f x text)\n", names[i], median[names[i]] * 1000,
             median[names[i]] / median["cat"], median[names[i]] / median["text"]
    }
    printf "instructions (callgrind):\n"
    printf "  %-18s %10d\n", "cat", ir["cat"]
    printf "  %-18s %10d\n", "awk", ir["awk"]
    printf "  %-18s %10d  (%.2f x awk)\n", "text", ir["text"], ir_ratio
    printf "  %-18s %10d  (%.2f x text)\n", "sheet", ir["sheet"], ir["sheet"] / ir["text"]
    for (i = 1; i <= n; ++i) {
      ratio = ir[names[i]] / ir["text"]
      printf "  %-18s %10d  (%.2f x text, %d bytes)\n", names[i], ir[names[i]], ratio,
             size[names[i]]
    }
    printf "targets: time at most 1.0 x cat: %s; instructions at most 0.35 x awk: %s\n",
           time_ratio <= 1.0 ? "met" : "missed", ir_ratio <= 0.35 ? "met" : "missed"
    printf "         text at most 1.0 M instructions: %s; csv and json at most 2 x text: %s\n",
           ir["text"] <= 1000000 ? "met" : "missed",
           ir["csv"] <= 2 * ir["text"] && ir["json"] <= 2 * ir["text"] ? "met" : "missed"
    printf "         html at most 3 x text and 250 KB: %s; a sheet at most 1.5 x words: %s\n",
           ir["html"] <= 3 * ir["text"] && size["html"] <= 250000 ? "met" : "missed",
           ir["sheet"] <= 1.5 * ir["text"] ? "met" : "missed"
  }' "$work/instructions.txt" "$work/sizes.txt" "$work/times.csv"
if $markdown; then
  echo '```'
fi
