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
check_row() {
  local row plain
  row=$("$quillstone" "-f$log" "$@" 2>/dev/null | tr -d '\r')
  plain=$("$build/plain_count" "-f$log" "$@")
  [ "$row" = "$plain" ] || { printf 'bench: rows differ for %s:\n  quillstone %s\n  plain      %s\n' "$*" "$row" "$plain" >&2; exit 1; }
}
check_row "${one[@]}"
check_row -c -lID= -p4 "${three[@]}"
check_row "${twenty[@]}"

printf 'file: %s (%s MiB, %s lines)\n\n' "$log" "$size_mib" "$(wc -l < "$log")"
printf '%-34s %8s %8s %9s %9s %9s\n' case "wc -l s" "quill s" "÷ wc -l" "plain ÷" "peak KiB"
report() {
  local label=$1 cpus=$2; shift 2
  local wc q plain=""
  wc=$(best_of_runs "$cpus" wc -l "$log")
  q=$(best_of_runs "$cpus" "$quillstone" "-f$log" "$@")
  local ratio plain_ratio="-"
  ratio=$(awk -v a="${q% *}" -v b="${wc% *}" 'BEGIN{printf "%.2f", a/b}')
  if [ "$cpus" = 0 ]; then
    plain=$(best_of_runs "$cpus" "$build/plain_count" "-f$log" "$@")
    plain_ratio=$(awk -v a="${plain% *}" -v b="${q% *}" 'BEGIN{printf "%.1fx", a/b}')
  fi
  printf '%-34s %8s %8s %9s %9s %9s\n' "$label" "${wc% *}" "${q% *}" "$ratio" "$plain_ratio" "${q#* }"
}
for cpus in 0 all; do
  where=$([ "$cpus" = 0 ] && echo "1 core" || echo "all cores")
  report "1 string ($where)" "$cpus" "${one[@]}"
  report "3 strings -c -lID= -p4 ($where)" "$cpus" -c -lID= -p4 "${three[@]}"
  report "20 strings ($where)" "$cpus" "${twenty[@]}"
done
echo
echo "plain ÷ is how many times longer the straightforward design takes than quillstone."
