#!/usr/bin/env bash
# Benchmark: quillstone beside `wc -l` and beside the straightforward design (fgets and a
# strstr loop, bench/plain_count.cpp), on one core and on all cores, over a synthetic
# Shift_JIS CR LF log that bench/make_log.cpp generates deterministically.
#
#   bench/run.sh [SIZE_MIB] [BUILD_DIR]      (defaults: 1024 and build/default)
#
# Each figure is the best of five runs on a warm page cache. Ratios are to `wc -l` timed
# in the same run. Quillstone's rows are checked against the straightforward design's, so
# a run that counts wrongly fails instead of looking fast.
set -euo pipefail
size_mib=${1:-1024}
build=${2:-build/default}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
quillstone=$build/quillstone
for tool in "$quillstone" "$build/make_log" "$build/plain_count" "$build/measure"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build with: cmake --preset default && cmake --build --preset default" >&2; exit 1; }
done

log=${BENCH_LOG:-$build/bench-${size_mib}MiB.log}
[ -s "$log" ] || "$build/make_log" "$size_mib" > "$log"
cat "$log" > /dev/null  # warm the page cache

sjis() { printf "$1"; }
hyouji=$(sjis '\x95\x5c\x8e\xa6')  # 表示
memori=$(sjis '\x83\x81\x83\x82\x83\x8a')  # メモリ
sosu=$(sjis '\x83\x5c\x81\x5b\x83\x58')  # ソース
shori=$(sjis '\x8f\x88\x97\x9d')  # 処理
setsuzoku=$(sjis '\x90\xda\x91\xb1')  # 接続
saishikou=$(sjis '\x8d\xc4\x8e\x8e\x8d\x73')  # 再試行
settei=$(sjis '\x90\xdd\x92\xe8')  # 設定

one=(ERROR)
three=(ERROR WARN "$hyouji")
twenty=(ERROR WARN INFO ID=A ID=T user=u1 user=u99 :00: .123 2026/12/0
        "$hyouji" "$memori" "$sosu" "$shori" "$setsuzoku" "$saishikou" "$settei" dump= 777 "ERROR]")

# best_of_runs CPUS COMMAND... -> "SECONDS KIB" of the fastest of five runs
best_of_runs() {
  local cpus=$1; shift
  local best="" line
  for _ in 1 2 3 4 5; do
    if [ "$cpus" = all ]; then line=$("$build/measure" "$@"); else line=$(taskset -c "$cpus" "$build/measure" "$@"); fi
    if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN{exit !(a<b)}'; then best=$line; fi
  done
  echo "$best"
}

# The straightforward design must print the same row, line end aside.
# Both on one core (one range) and on all cores (ranges joined in file order).
check_row() {
  local row one plain
  row=$("$quillstone" "-f$log" "$@" 2>/dev/null | tr -d '\r')
  one=$(taskset -c 0 "$quillstone" "-f$log" "$@" 2>/dev/null | tr -d '\r')
  plain=$("$build/plain_count" "-f$log" "$@")
  [ "$row" = "$plain" ] && [ "$one" = "$plain" ] || { printf 'bench: rows differ for %s:\n  quillstone %s\n  one core   %s\n  plain      %s\n' "$*" "$row" "$one" "$plain" >&2; exit 1; }
}
check_row "${one[@]}"
check_row -c -lID= -p4 "${three[@]}"
check_row "${twenty[@]}"

printf 'file: %s (%s MiB, %s lines)\n\n' "$log" "$size_mib" "$(wc -l < "$log")"
printf '%-34s %8s %8s %9s %9s %9s %8s\n' case "wc -l s" "quill s" "÷ wc -l" "plain ÷" "peak KiB" target
# report LABEL CPUS TARGET ARGS...: TARGET is the most ÷ wc -l that issue 12 asks for.
report() {
  local label=$1 cpus=$2 target=$3; shift 3
  local wc q plain=""
  wc=$(best_of_runs "$cpus" wc -l "$log")
  q=$(best_of_runs "$cpus" "$quillstone" "-f$log" "$@")
  local ratio plain_ratio="-"
  ratio=$(awk -v a="${q% *}" -v b="${wc% *}" 'BEGIN{printf "%.2f", a/b}')
  if [ "$cpus" = 0 ]; then
    plain=$(best_of_runs "$cpus" "$build/plain_count" "-f$log" "$@")
    plain_ratio=$(awk -v a="${plain% *}" -v b="${q% *}" 'BEGIN{printf "%.1fx", a/b}')
  fi
  local verdict="-"
  if [ "$target" != - ]; then
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN{print (r <= t ? "<=" t " met" : "<=" t " MISSED")}')
  fi
  printf '%-34s %8s %8s %9s %9s %9s %8s\n' "$label" "${wc% *}" "${q% *}" "$ratio" "$plain_ratio" "${q#* }" "$verdict"
}
report "1 string (1 core)" 0 1.0 "${one[@]}"
report "3 strings -c -lID= -p4 (1 core)" 0 1.7 -c -lID= -p4 "${three[@]}"
report "20 strings (1 core)" 0 2.5 "${twenty[@]}"
report "1 string (all cores)" all - "${one[@]}"
report "3 strings -c -lID= -p4 (all cores)" all 0.3 -c -lID= -p4 "${three[@]}"
report "20 strings (all cores)" all 0.4 "${twenty[@]}"
echo
echo "plain ÷ is how many times longer the straightforward design takes than quillstone;"
echo "peak KiB is quillstone's peak resident memory (target: under 16 MiB on one core)."
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs usable"
