#!/usr/bin/env bash
# Benchmark: quillstone beside `wc -l` on the same file, over the generated files and
# strings of bench/cases.txt: logs with few and with many matches, and inputs built to be
# hard for a multi-string search or for line handling.
#
#   bench/run.sh [OPTIONS] [CASE_OR_FAMILY...]
#
#   --quick        32 MiB files, 3 rounds of runs, once (a first look, not the figures)
#   --size MIB     size of the generated files (default 256; a case may cap it)
#   --runs N       rounds in each repeat of a case (default 7)
#   --repeat N     passes over the cases asked for (default 3; 1 with --quick), each
#                  timing every case's rounds once more: each figure is then the range
#                  of the N medians, over the drift of the whole run, and a target is
#                  met when the range's top is within it. A line on standard error
#                  tells each case as it is timed; the table follows the last pass
#   --build DIR    where quillstone and the bench programs are (default build/default)
#   --cpu N        the CPU that one-core cases run on (default 0)
#   --clean        delete each generated file once the last pass is done with it
#   --peer         time bench/hs_count.cpp too (built where Hyperscan is installed) on
#                  the one-core cases without options: the peer column
#   --base DIR     time DIR/quillstone too, another build (main's, say), in the same
#                  rounds: the x base column, this build's time over that one's (the
#                  rounds' orders come round every 4, so give --runs 4, 8 or 12)
#   --list         list the cases and exit
#   --commands     print the commands that count each case (and make its file) and exit
#   --instructions count each case once under valgrind's callgrind instead of timing it,
#                  and print quillstone's instructions per byte of the file: a second
#                  witness that other work on the machine does not move (valgrind's CPU
#                  has no AVX-512, so the counts are of the AVX2 kernel and below)
#
# Names and families may be shell patterns (dense-*, 'shared*'); without any, every case
# runs. A bare number is taken as --size and a build directory as --build, as before.
#
# A round runs `wc -l FILE`, quillstone and the copy alone (bench/read_only.cpp: read()
# into a buffer of the program's block size, nothing else; on all cores, one thread per
# CPU, each pread()ing the next 1 MiB no thread has taken), in an order that turns round
# from round to round; a one-core case pins all three to one CPU with taskset. The
# families and their targets are listed in bench/cases.txt (--list). The columns:
#   x wc -l     quillstone's time over `wc -l`'s: the median of the rounds' ratios, or
#               with --repeat the lowest and highest of the repeats' medians
#   x read      quillstone's time over the copy alone's, likewise
#   read/wc     the copy alone's time over `wc -l`'s (the floor of x wc -l)
#   target      the case's target (see bench/cases.txt) and whether the top of the
#               range meets it; for a rel target, the range of the quotients as well
#   peer        with --peer, the peer's time over `wc -l`'s
#   x base      with --base, quillstone's time over the base build's, round by round
# Before a case is timed, its row is checked against the straightforward design
# (bench/plain_count.cpp), from one core and from all cores. Targets are reported, not
# asserted: the exit status is 1 only when a row differs or a program fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
size_mib=256
runs=7
repeat=3
build=build/default
cpu=0
clean=false
peer=false
base=""
list=false
commands=false
instructions=false
selectors=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) size_mib=32 runs=3 repeat=1 ;;
    --size) size_mib=$2; shift ;;
    --runs) runs=$2; shift ;;
    --repeat) repeat=$2; shift ;;
    --build) build=$2; shift ;;
    --cpu) cpu=$2; shift ;;
    --clean) clean=true ;;
    --peer) peer=true ;;
    --base) base=$2; shift ;;
    --list) list=true ;;
    --commands) commands=true ;;
    --instructions) instructions=true ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench: unknown option $1 (see bench/run.sh --help)" >&2; exit 2 ;;
    *[!0-9]*) if [ -x "$1/quillstone" ]; then build=$1; else selectors+=("$1"); fi ;;
    *) size_mib=$1 ;;
  esac
  shift
done

quillstone=$build/quillstone
for count in "$runs" "$repeat"; do
  [[ $count =~ ^[1-9][0-9]*$ ]] || { echo "bench: --runs and --repeat take a number from 1" >&2; exit 2; }
done
for tool in "$quillstone" "$build/make_log" "$build/plain_count" "$build/measure" "$build/print_argc" "$build/read_only"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build with: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
done
if [ -n "$base" ] && [ ! -x "$base/quillstone" ]; then
  echo "bench: --base needs a build directory with quillstone in it" >&2
  exit 2
fi
if $peer && [ ! -x "$build/hs_count" ]; then
  echo "bench: --peer needs $build/hs_count, built where libhyperscan-dev is installed" >&2
  exit 2
fi
data=$build/bench-data
mkdir -p "$data"

# ---- the cases -------------------------------------------------------------------------

names=() families=() files=() sets=() options=() cpus_of=() targets=()
while read -r name family file set opts cpus target; do
  case $name in '' | '#'*) continue ;; esac
  names+=("$name") families+=("$family") files+=("$file") sets+=("$set")
  options+=("$opts") cpus_of+=("$cpus") targets+=("$target")
done < bench/cases.txt

selected() {  # selected INDEX: whether the case was asked for
  local i=$1 pattern
  [ ${#selectors[@]} -eq 0 ] && return 0
  for pattern in "${selectors[@]}"; do
    # shellcheck disable=SC2053  # the selectors are patterns on purpose
    [[ ${names[i]} == $pattern || ${families[i]} == $pattern ]] && return 0
  done
  return 1
}

index_of() {  # index_of NAME
  local i
  for i in "${!names[@]}"; do [ "${names[i]}" = "$1" ] && { echo "$i"; return 0; }; done
  echo "bench: cases.txt refers to an unknown case $1" >&2
  exit 2
}

# The cases to run: those asked for and those their targets compare them with.
declare -A wanted=()
for i in "${!names[@]}"; do
  selected "$i" || continue
  wanted[$i]=1
  read -r kind ref _ <<< "${targets[i]}"
  [ "$kind" = rel ] && wanted[$(index_of "$ref")]=1
done
[ ${#wanted[@]} -gt 0 ] || { echo "bench: no case matches ${selectors[*]}" >&2; exit 2; }

if $list; then
  printf '%-20s %-10s %-14s %-14s %-13s %-4s %s\n' case family file strings options cpus target
  for i in "${!names[@]}"; do
    [ -n "${wanted[$i]:-}" ] || continue
    printf '%-20s %-10s %-14s %-14s %-13s %-4s %s\n' "${names[i]}" "${families[i]}" \
      "${files[i]}" "${sets[i]}" "${options[i]}" "${cpus_of[i]}" "${targets[i]}"
  done
  exit 0
fi

# ---- helpers ---------------------------------------------------------------------------

# case_arguments INDEX: fills `arguments` with the strings and options of a case.
case_arguments() {
  local i=$1 set=${sets[$1]} count line
  count=${set#*:}
  [ "$count" = "$set" ] && count=20
  arguments=()
  while IFS= read -r line; do
    [ ${#arguments[@]} -lt "$count" ] || break
    arguments+=("$(printf '%b' "$line")")
  done < <("$build/make_log" --strings "${set%%:*}")
  [ ${#arguments[@]} -gt 0 ] || { echo "bench: no strings in set $set" >&2; exit 2; }
  if [ "${options[i]}" != - ]; then
    local extra
    IFS=, read -r -a extra <<< "${options[i]}"
    arguments=("${extra[@]}" "${arguments[@]}")
  fi
}

# file_shape INDEX: sets `kind`, `size` and `path` of the case's file.
file_shape() {
  local entry=${files[$1]}
  kind=${entry%@*} size=$size_mib
  if [ "$kind" != "$entry" ] && [ "${entry#*@}" -lt "$size" ]; then size=${entry#*@}; fi
  [ "$kind" = oneline ] && size=0
  path=$data/$kind-$size.log
}

# file_of INDEX: the path of the case's file, generated when it is missing.
file_of() {
  local kind size path
  file_shape "$1"
  # Made anew when make_log is newer: a changed generator may give other bytes.
  if [ ! -s "$path" ] || [ "$build/make_log" -nt "$path" ]; then
    # Under a name of its own, so that runs side by side never read half a file.
    "$build/make_log" "$size" "$kind" > "$path.part$$"
    mv "$path.part$$" "$path"
  fi
  echo "$path"
}

# on CPUS [-oFILE] COMMAND...: runs COMMAND through measure, pinned when CPUS is 1.
on() {
  local cpus=$1; shift
  if [ "$cpus" = 1 ]; then taskset -c "$cpu" "$build/measure" "$@"; else "$build/measure" "$@"; fi
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The row check: quillstone from all cores and from one core against the straightforward
# design, byte for byte. The row of the case's own CPUs comes from its first timed run,
# in the file `row_file`. Sets `plain_seconds`.
row_file=$data/row.$$
trap 'rm -f "$row_file" "$row_file".*' EXIT
row_failures=0
check_rows() {
  local cpus=$1 file=$2; shift 2
  local start
  if [ "$cpus" = 1 ]; then
    "$quillstone" "-f$file" "$@" > "$row_file.other" 2> /dev/null || true
  else
    taskset -c "$cpu" "$quillstone" "-f$file" "$@" > "$row_file.other" 2> /dev/null || true
  fi
  start=$EPOCHREALTIME
  "$build/plain_count" "-f$file" "$@" > "$row_file.plain" || : > "$row_file.plain"
  plain_seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.2f", b - a}')
  if [ -s "$row_file.plain" ] && cmp -s "$row_file" "$row_file.plain" &&
    cmp -s "$row_file.other" "$row_file.plain"; then
    return 0
  fi
  row_failures=$((row_failures + 1))
  {
    echo "bench: rows differ for $*:"
    echo "  these cpus  $(cat -v "$row_file" | cut -c1-300)"
    echo "  the others  $(cat -v "$row_file.other" | cut -c1-300)"
    echo "  plain       $(cat -v "$row_file.plain" | cut -c1-300)"
  } >&2
  return 1
}

# time_pairs CPUS FILE ARGS...: `runs` rounds of `wc -l FILE`, quillstone (the first
# round's row kept in `row_file`) and the copy alone, in an order that turns round from
# round to round. Sets `ratio` (the median of the rounds' quillstone ÷ `wc -l`),
# `read_ratio` (quillstone ÷ the copy), `copy_ratio` (the copy ÷ `wc -l`), `wc_seconds`
# and `q_seconds` (medians) and `peak_kib` (the largest peak resident memory of
# quillstone's runs). With `with_peer` set, each round also times the peer and
# `peer_ratio` is its median ratio to `wc -l`; with `base` set, the base build's
# quillstone too, and `base_ratio` is the median of quillstone ÷ the base.
time_pairs() {
  local cpus=$1 file=$2; shift 2
  local k step w q r p bq out kib ratios=() read_ratios=() copy_ratios=() ws=() qs=() peer_ratios=()
  local base_ratios=() copy=("$build/read_only" "$file") orders=("w q r" "q r w" "r w q")
  # With a base, quillstone and the base each follow `wc -l` and the copy alike often.
  [ -n "$base" ] && orders=("w q r b" "w b r q" "r q w b" "r b w q")
  [ "$cpus" = 1 ] || copy=("$build/read_only" -t "$file")
  peak_kib=0 peer_ratio=- base_ratio=-
  for ((k = 0; k < runs; k++)); do
    out=-o/dev/null
    ((k == 0)) && out=-o$row_file  # the first run keeps its row for the check
    for step in ${orders[k % ${#orders[@]}]}; do
      case $step in
        w) w=$(on "$cpus" wc -l "$file") ;;
        q) q=$(on "$cpus" "$out" "$quillstone" "-f$file" "$@") || q="$q fail" ;;
        r) r=$(on "$cpus" "${copy[@]}") || { echo "bench: the copy alone failed on $file" >&2; exit 2; } ;;
        b) bq=$(on "$cpus" "$base/quillstone" "-f$file" "$@") || bq="$bq fail" ;;
      esac
    done
    w=${w%% *} r=${r%% *}
    ws+=("$w") qs+=("${q%% *}")
    ratios+=("$(awk -v a="${q%% *}" -v b="$w" 'BEGIN {print a / b}')")
    read_ratios+=("$(awk -v a="${q%% *}" -v b="$r" 'BEGIN {print a / b}')")
    copy_ratios+=("$(awk -v a="$r" -v b="$w" 'BEGIN {print a / b}')")
    [ -n "$base" ] && base_ratios+=("$(awk -v a="${q%% *}" -v b="${bq%% *}" 'BEGIN {print a / b}')")
    read -r _ kib _ <<< "$q"
    ((kib > peak_kib)) && peak_kib=$kib
    if [ -n "$with_peer" ]; then
      p=$(on "$cpus" "$build/hs_count" "-f$file" "$@") || p="$p fail"
      peer_ratios+=("$(awk -v a="${p%% *}" -v b="$w" 'BEGIN {print a / b}')")
    fi
  done
  [ -n "$with_peer" ] && peer_ratio=$(printf '%s\n' "${peer_ratios[@]}" | median)
  [ -n "$base" ] && base_ratio=$(printf '%s\n' "${base_ratios[@]}" | median)
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
  read_ratio=$(printf '%s\n' "${read_ratios[@]}" | median)
  copy_ratio=$(printf '%s\n' "${copy_ratios[@]}" | median)
  wc_seconds=$(printf '%s\n' "${ws[@]}" | median)
  q_seconds=$(printf '%s\n' "${qs[@]}" | median)
}

# time_startup FILE ARGS...: alternating pairs of 300 runs of quillstone and of
# print_argc, with the same arguments, each in a shell loop pinned to one CPU. Sets the
# same figures as time_pairs, with print_argc in the place of `wc -l`.
time_startup() {
  local file=$1; shift
  local k w q ratios=() ws=() qs=()
  # shellcheck disable=SC2016  # expanded by the inner shell
  local loop='p=$1; shift; for ((n = 0; n < 300; n++)); do "$p" "$@" > /dev/null 2>&1; done'
  peak_kib=0
  for ((k = 0; k < runs; k++)); do
    if ((k % 2 == 0)); then
      w=$(on 1 bash -c "$loop" loop "$build/print_argc" "-f$file" "$@")
      q=$(on 1 bash -c "$loop" loop "$quillstone" "-f$file" "$@")
    else
      q=$(on 1 bash -c "$loop" loop "$quillstone" "-f$file" "$@")
      w=$(on 1 bash -c "$loop" loop "$build/print_argc" "-f$file" "$@")
    fi
    ws+=("${w% *}") qs+=("${q% *}")
    ratios+=("$(awk -v a="${q% *}" -v b="${w% *}" 'BEGIN {print a / b}')")
  done
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
  wc_seconds=$(printf '%s\n' "${ws[@]}" | median)
  q_seconds=$(printf '%s\n' "${qs[@]}" | median)
}

verdict() {  # verdict RATIO LIMIT
  awk -v r="$1" -v t="$2" 'BEGIN {print (r <= t) ? "pass" : "FAIL"}'
}

if $commands; then
  export LC_ALL=C  # bytes as escapes, whatever the terminal's character set
  for i in "${!names[@]}"; do
    [ -n "${wanted[$i]:-}" ] || continue
    file_shape "$i"
    case_arguments "$i"
    echo "# ${names[i]}: ${targets[i]}"
    [ -s "$path" ] || printf '%q %q %q > %q\n' "$build/make_log" "$size" "$kind" "$path"
    [ "${cpus_of[i]}" = 1 ] && printf 'taskset -c %s ' "$cpu"
    printf '%q' "$quillstone"
    printf ' %q' "-f$path" "${arguments[@]}"
    echo
    if [ "${targets[i]%% *}" != startup ]; then
      [ "${cpus_of[i]}" = 1 ] && printf 'taskset -c %s ' "$cpu"
      printf '%q' "$build/read_only"
      [ "${cpus_of[i]}" = 1 ] || printf ' -t'
      printf ' %q  # the copy alone\n' "$path"
    fi
  done
  exit 0
fi

# The instructions quillstone executes on each case, as callgrind counts them (the
# kernel's copy of the file is not among them).
if $instructions; then
  command -v valgrind > /dev/null || { echo "bench: --instructions needs valgrind" >&2; exit 2; }
  echo "instructions of quillstone under callgrind (AVX2 kernel and below), files of $size_mib MiB (a case may cap it)"
  printf '%-20s %-10s %8s %14s %9s\n' case family "file MiB" instructions "per byte"
  for i in "${!names[@]}"; do
    [ -n "${wanted[$i]:-}" ] && [ "${targets[i]%% *}" != startup ] || continue
    file=$(file_of "$i")
    case_arguments "$i"
    pin=()
    [ "${cpus_of[i]}" = 1 ] && pin=(taskset -c "$cpu")
    count=$("${pin[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      "$quillstone" "-f$file" "${arguments[@]}" 2>&1 > /dev/null | sed -n 's/.*Collected : *//p')
    [ -n "$count" ] || { echo "bench: callgrind counted nothing for ${names[i]}" >&2; exit 2; }
    awk -v n="${names[i]}" -v f="${families[i]}" -v c="$count" -v b="$(stat -c %s "$file")" \
      'BEGIN {printf "%-20s %-10s %8.0f %14.0f %9.3f\n", n, f, b / 1048576, c, c / b}'
  done
  exit 0
fi

# ---- the run ---------------------------------------------------------------------------

# shown RATIO...: the lowest and highest of the ratios ("1.02-1.10"), or the one ratio.
shown() {
  printf '%s\n' "$@" | sort -g | awk '
    function f(r) { return sprintf(r < 10 ? "%.2f" : "%.0f", r) }
    NR == 1 { low = $1 } { high = $1 }
    END { print (f(low) == f(high)) ? f(low) : f(low) "-" f(high) }'
}
top() { printf '%s\n' "$@" | sort -g | tail -n 1; }
# seconds TIME...: the median of the times, to a tenth of a millisecond.
seconds() { printf '%s\n' "$@" | median | awk '{printf "%.4f", $1}'; }
# quotients "A..." "B...": each of the ratios A over the ratio B of the same repeat.
quotients() {
  local a b k
  read -r -a a <<< "$1"
  read -r -a b <<< "$2"
  for k in "${!a[@]}"; do awk -v x="${a[k]}" -v y="${b[k]}" 'BEGIN {print x / y}'; done
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs usable; one-core cases on CPU $cpu"
if (($(nproc) < 8)); then echo "note: the all-cores targets are meant for 8 CPUs or more"; fi
echo "files: $size_mib MiB (a case may cap it); medians of $runs rounds, repeated $repeat times (ranges: lowest-highest median)"
echo "x wc -l = quillstone ÷ wc -l, x read = quillstone ÷ the copy alone, read/wc = the copy alone ÷ wc -l"
echo
fmt='%-20s %-10s %7s %7s %-11s %-11s %-9s %-32s %-5s %8s %7s %-6s %-9s %s\n'
# The measuring passes: each repeat is a pass over every case asked for, so that a range
# spans the machine's drift over the whole run, not over one case's few seconds. The
# figures of case I gather in the lists below, a word per pass.
declare -A ratios_by=() reads_by=() copies_by=() wcs_by=() qs_by=() peers_by=() bases_by=() peak_by=()
declare -A rows_by=() plain_by=()
# Cases in the order of cases.txt; a file is generated when a case first needs it.
order=()
for i in "${!names[@]}"; do [ -n "${wanted[$i]:-}" ] && order+=("$i"); done
for ((round = 1; round <= repeat; round++)); do
  for i in "${order[@]}"; do
    file=$(file_of "$i")
    cat "$file" > /dev/null  # warm the page cache
    case_arguments "$i"
    kind=${targets[i]%% *}
    with_peer=""
    $peer && [ "$kind" != startup ] && [ "${options[i]}" = - ] && [ "${cpus_of[i]}" = 1 ] && with_peer=1
    if [ "$kind" = startup ]; then
      time_startup "$file" "${arguments[@]}"
      read_ratio=- copy_ratio=- peer_ratio=- base_ratio=-
      ((round == 1)) && { on 1 "-o$row_file" "$quillstone" "-f$file" "${arguments[@]}" > /dev/null || true; }
    else
      time_pairs "${cpus_of[i]}" "$file" "${arguments[@]}"
    fi
    ratios_by[$i]+=" $ratio" reads_by[$i]+=" $read_ratio" copies_by[$i]+=" $copy_ratio"
    wcs_by[$i]+=" $wc_seconds" qs_by[$i]+=" $q_seconds" peers_by[$i]+=" $peer_ratio"
    bases_by[$i]+=" $base_ratio"
    ((peak_kib > ${peak_by[$i]:-0})) || peak_kib=${peak_by[$i]:-0}
    peak_by[$i]=$peak_kib
    if ((round == 1)); then  # the row of the first run of the first pass
      rows_by[$i]=ok
      check_rows "${cpus_of[i]}" "$file" "${arguments[@]}" || rows_by[$i]=DIFFER
      plain_by[$i]=$plain_seconds
    fi
    echo "bench: pass $round of $repeat: ${names[i]} $(shown "$ratio") x wc -l" >&2
    if $clean && ((round == repeat)); then
      # Delete the file once no later case needs it.
      later=false
      for j in "${order[@]}"; do
        ((j > i)) && [ "${files[j]}" = "${files[i]}" ] && later=true
      done
      $later || rm -f "$file"
    fi
  done
done

# The table.
# shellcheck disable=SC2059  # the format is kept in one place
printf "$fmt" case family "wc -l s" "quill s" "x wc -l" "x read" "read/wc" target verdict "peak KiB" \
  "plain s" rows peer "x base"
declare -A ratios_of=()
peak_one_core=0
missed=()
for i in "${order[@]}"; do
  read -r kind a b <<< "${targets[i]}"
  read -r -a all_ratios <<< "${ratios_by[$i]}"
  ratios_of[${names[i]}]="${all_ratios[*]}"
  [ "${cpus_of[i]}" = 1 ] && ((${peak_by[$i]} > peak_one_core)) && peak_one_core=${peak_by[$i]}
  case $kind in
    le) target="<= $a"; result=$(verdict "$(top "${all_ratios[@]}")" "$a") ;;
    startup) target="<= $a x print_argc"; result=$(verdict "$(top "${all_ratios[@]}")" "$a") ;;
    rel)
      mapfile -t relative < <(quotients "${all_ratios[*]}" "${ratios_of[$a]}")
      target="<= $b x $a ($(shown "${relative[@]}"))"
      result=$(verdict "$(top "${relative[@]}")" "$b")
      ;;
    fewer) target="<= 1.1 x more strings"; result=below ;;
    *) target=-; result=- ;;
  esac
  [ "$result" = FAIL ] && missed+=("${names[i]}")
  reads=- copies=- peak_shown=${peak_by[$i]} peer_shown=- base_shown=-
  if [ "$kind" = startup ]; then
    peak_shown=-
  else
    # shellcheck disable=SC2086  # a case's figures are words
    reads=$(shown ${reads_by[$i]}) copies=$(shown ${copies_by[$i]})
  fi
  # shellcheck disable=SC2086
  [[ ${peers_by[$i]} == *[0-9]* ]] && peer_shown=$(shown ${peers_by[$i]})
  # shellcheck disable=SC2086
  [[ ${bases_by[$i]} == *[0-9]* ]] && base_shown=$(shown ${bases_by[$i]})
  # shellcheck disable=SC2059,SC2086
  printf "$fmt" "${names[i]}" "${families[i]}" "$(seconds ${wcs_by[$i]})" \
    "$(seconds ${qs_by[$i]})" "$(shown "${all_ratios[@]}")" "$reads" "$copies" \
    "$target" "$result" "$peak_shown" "${plain_by[$i]}" "${rows_by[$i]}" "$peer_shown" "$base_shown"
done

# Fewer strings never take more than 1.1 times as long as more of the same strings: each
# repeat's ratio against the same repeat's of the case with more strings that is fastest
# over the repeats.
middle() { printf '%s\n' "$@" | median; }
echo
fewer_lines=()
for i in "${order[@]}"; do
  [ "${targets[i]%% *}" = startup ] && continue
  count_i=${sets[i]#*:}; [ "$count_i" = "${sets[i]}" ] && continue
  fastest="" fastest_name=""
  for j in "${order[@]}"; do
    ((i == j)) && continue
    [ "${files[j]}" = "${files[i]}" ] && [ "${sets[j]%%:*}" = "${sets[i]%%:*}" ] || continue
    [ "${options[j]}" = "${options[i]}" ] && [ "${cpus_of[j]}" = "${cpus_of[i]}" ] || continue
    count_j=${sets[j]#*:}; [ "$count_j" = "${sets[j]}" ] && count_j=20
    ((count_j > count_i)) || continue
    # shellcheck disable=SC2086  # a case's ratios are words
    middle_j=$(middle ${ratios_of[${names[j]}]})
    if [ -z "$fastest" ] || awk -v a="$middle_j" -v b="$fastest" 'BEGIN {exit !(a < b)}'; then
      fastest=$middle_j fastest_name=${names[j]}
    fi
  done
  [ -n "$fastest" ] || continue
  mapfile -t relative < <(quotients "${ratios_of[${names[i]}]}" "${ratios_of[$fastest_name]}")
  verdict_i=$(verdict "$(top "${relative[@]}")" 1.1)
  [ "$verdict_i" = FAIL ] && missed+=("${names[i]}")
  # shellcheck disable=SC2086
  fewer_lines+=("$(printf '%-20s %-11s vs %-12s %-11s x%-11s %s' "${names[i]}" \
    "$(shown ${ratios_of[${names[i]}]})" "$fastest_name" "$(shown ${ratios_of[$fastest_name]})" \
    "$(shown "${relative[@]}")" "$verdict_i")")
done
if [ ${#fewer_lines[@]} -gt 0 ]; then
  echo "fewer strings against the fastest case with more of the same strings (target: at most x1.10):"
  printf '  %s\n' "${fewer_lines[@]}"
fi
if ((peak_one_core > 0)); then
  echo "peak memory on one core: $peak_one_core KiB (target: under 16384 KiB): $( ((peak_one_core < 16384)) && echo pass || echo FAIL)"
fi
if [ ${#missed[@]} -gt 0 ]; then
  echo "targets not met by the top of the range: ${missed[*]}"
else
  echo "every target met by the top of the range"
fi
echo "plain s is the straightforward design's time for the row check (unpinned)."
if ((row_failures > 0)); then
  echo "bench: $row_failures case(s) with rows that differ from the straightforward design" >&2
  exit 1
fi
