#!/usr/bin/env bash
# Benchmark: examples/collect.sh beside the plain shell loop that runs the program once
# per log and appends its row, over a folder of many small logs.
#
#   bench/collect.sh [CPUS] [LOGS] [BUILD_DIR]      (defaults: all, 1000 and build/default)
#
# CPUS pins both to the first CPUS CPUs the process may use (taskset), so that
# "bench/collect.sh 1" shows the cost per log of the script itself. Each log is 2 KiB of
# CR LF lines. The two commands run in turn, seven times each, the first of them changing
# every round; the figures are the medians, and the ratio the median of the seven
# ratios of a round. The script's CSV is checked against the loop's, so a run that
# loses a row fails instead of looking fast.
set -euo pipefail
cpus=${1:-}
logs=${2:-1000}
build=${3:-build/default}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
quillstone=$(realpath "$build/quillstone" 2>/dev/null) || {
  echo "bench: $build/quillstone is missing; build with: cmake --preset default && cmake --build --preset default" >&2
  exit 1
}
options=$(sed -n "s/^OPTIONS='\(.*\)'$/\1/p" examples/collect.sh)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/logs"
# 2 KiB a log: numbered CR LF lines, some with the strings and values the options count,
# and a last line of spaces to fill it up.
awk -v logs="$logs" -v dir="$work/logs" 'BEGIN {
  for (n = 1; n <= logs; n++) {
    file = sprintf("%s/app-%05d.log", dir, n); size = 0
    for (i = 1; ; i++) {
      if (i % 7 == 0) line = sprintf("2026/12/01 10:%02d:%02d ERROR ID=E%03d failed", i % 60, n % 60, i)
      else if (i % 5 == 0) line = sprintf("2026/12/01 10:%02d:%02d WARN slow %d ms", i % 60, n % 60, i * n % 997)
      else line = sprintf("2026/12/01 10:%02d:%02d INFO request %d done", i % 60, n % 60, i)
      if (size + length(line) + 2 > 2046) break
      printf "%s\r\n", line > file; size += length(line) + 2
    }
    printf "%" (2046 - size) "s\r\n", "" > file
    close(file)
  }
}'

cat > "$work/loop.sh" <<'EOF'
#!/bin/sh
# The plain loop: one run of the program per log, its row appended.
cd "$1" || exit 1
"$2" -h $3 > "$4" 2>/dev/null
for log in *.log; do "$2" "-f$log" $3 >> "$4" 2>/dev/null; done
EOF

pin=()
if [ -n "$cpus" ]; then
  first=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
  pin=(taskset -c "$first-$((first + cpus - 1))")
fi
export QUILLSTONE=$quillstone

seconds() {  # COMMAND... -> seconds it took
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))" | awk '{ printf "%.3f\n", $1 / 1000 }'
}
run_loop() { "${pin[@]}" sh "$work/loop.sh" "$work/logs" "$quillstone" "$options" "$work/loop.csv"; }
run_collect() { "${pin[@]}" sh examples/collect.sh "$work/logs" "$work/collect.csv"; }

run_loop; run_collect  # warm the page cache
cmp -s "$work/loop.csv" "$work/collect.csv" || { echo "bench: collect.sh and the loop wrote different CSVs" >&2; exit 1; }

loops=() collects=() ratios=()
for round in 1 2 3 4 5 6 7; do
  if [ $((round % 2)) -eq 1 ]; then
    l=$(seconds run_loop); c=$(seconds run_collect)
  else
    c=$(seconds run_collect); l=$(seconds run_loop)
  fi
  loops+=("$l") collects+=("$c") ratios+=("$(awk -v c="$c" -v l="$l" 'BEGIN { printf "%.3f", c / l }')")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 4p; }
echo "collect bench: $logs logs of 2 KiB, ${cpus:-all $(nproc)} CPUs, median of 7 alternating pairs"
echo "  plain loop  $(median "${loops[@]}") s"
echo "  collect.sh  $(median "${collects[@]}") s"
echo "  ratio       $(median "${ratios[@]}")"
