#!/usr/bin/env bash
# Runs examples/collect.sh as a user runs it:
#  - over the example logs: one header row, one row per log, each data row with the
#    header's cells up to PnNum plus its values, every row byte for byte a single run's;
#  - over a folder of Japanese, spaced and cmd-special names, names CP932 lacks, a byte
#    that is no UTF-8, a dangling link, a FIFO and a folder named *.log: rows in bytewise
#    order with the file-name cells in CP932 (from UTF-8, under C as well, and from
#    EUC-JP), the failed and the skipped named, status 1, the program's message in
#    UTF-8 at a terminal whose locale is UTF-8;
#  - with a log removed before its turn, a program that fails on one log or ends with
#    status 0 but a message, a cut row or two lines, and runs that must leave the CSV
#    there was before as it was: interrupted (the run under way stopped too), killed, a
#    failing header run, a missing program or folder;
#  - two collectors writing the same CSV at once, an unwritable output, and the program
#    found beside the script or on the PATH;
#  - options typed in UTF-8 (and EUC-JP) as arguments after the CSV and in OPTIONS, which
#    must count as the program counts their CP932 bytes; strings CP932 cannot hold, which
#    must stop the collector with status 2 before any run; and the permissions a new CSV
#    gets, over an old one and with none there.
#   tests/examples/collect_test.sh QUILLSTONE
set -euo pipefail
quillstone=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
collect=$root/examples/collect.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "collect_test: $*" >&2; exit 1; }
options=$(sed -n "s/^OPTIONS='\(.*\)'$/\1/p" "$collect")
[ -n "$options" ] || fail "cannot read OPTIONS from collect.sh"
# The row one run writes for FOLDER/NAME when the program is given the name CELL (by
# default NAME itself), CR removed.
single() {  # FOLDER NAME [CELL]
  local cell=${3:-$2} links
  links=$(mktemp -d "$work/single.XXXXXX")
  ln -s "$(realpath -s "$1/$2")" "$links/$cell"
  # shellcheck disable=SC2086
  (cd "$links" && "$quillstone" "-f$cell" $options 2>/dev/null | sed 's/\r$//')
}
cannot_open=$(printf '\x83t\x83@\x83C\x83\x8b\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1')

# The example logs.
QUILLSTONE=$quillstone "$collect" "$root/examples/logs" "$work/counts.csv"
mapfile -t logs < <(cd "$root/examples/logs" && LC_ALL=C ls -- *.log)
mapfile -t rows < <(sed 's/\r$//' "$work/counts.csv")
[ "$(grep -c $'\r$' "$work/counts.csv")" -eq "${#rows[@]}" ] || fail "a row does not end in CR LF"
[ "${#rows[@]}" -eq $(( ${#logs[@]} + 1 )) ] || fail "${#rows[@]} rows for ${#logs[@]} logs"

cells() { awk -F, '{ print NF - 1 }' <<< "$1"; }  # every cell ends with a comma
header=${rows[0]}
# shellcheck disable=SC2086
[ "$header" = "$("$quillstone" -h $options 2>/dev/null | sed 's/\r$//')" ] || fail "header row differs from a single run"
# The header up to PnNum has one cell per column; the marker cell stands over the values.
before_values=$(( $(cells "$header") - 1 ))
for i in "${!logs[@]}"; do
  row=${rows[$((i + 1))]}
  want=$(single "$root/examples/logs" "${logs[$i]}")
  [ "$row" = "$want" ] || fail "row for ${logs[$i]} differs from a single run: $row / $want"
  value_count=$(cut -d, -f"$before_values" <<< "$row")
  [ "$(cells "$row")" -eq $(( before_values + value_count )) ] ||
    fail "row for ${logs[$i]} has $(cells "$row") cells, not $before_values and $value_count values"
done
echo "collect_test: ${#logs[@]} data rows line up with the header"

# Names of every kind. NAME<TAB>CELL: the cell in CP932 (glibc's, for 〜), ? for each
# character CP932 lacks (é, 한, 국) and for each byte that is no UTF-8 (0xFF; 0xE3 0x81,
# a character cut short).
logs_dir=$work/logs
mkdir -p "$logs_dir/dir.log" "$work/elsewhere"
names=$(printf '%s\t%s\n' \
  表示.log "$(printf '\x95\x5c\x8e\xa6.log')" \
  'a b.log' 'a b.log' B.log B.log C.LOG C.LOG \
  '100%.log' '100%.log' '%OS%.log' '%OS%.log' 'x!.log' 'x!.log' 'a^b.log' 'a^b.log' \
  'a&b.log' 'a&b.log' \
  한국.log '??.log' \
  〜表.log "$(printf '\x81\x60\x95\x5c.log')" \
  "$(printf 'bad\xff.log')" 'bad?.log' \
  "$(printf 'caf\xc3\xa9\xe3\x81.log')" 'caf???.log')
i=0
while IFS=$'\t' read -r name cell; do
  i=$((i + 1))
  printf 'ERROR ID=A%03d\r\nWARN\r\n' "$i" > "$logs_dir/$name"
done <<< "$names"
printf 'WARN\r\n' > "$logs_dir/not-a.logs"
ln -s "$work/nowhere" "$logs_dir/gone.log"
mkfifo "$logs_dir/fifo.log"
want=$header
while IFS=$'\t' read -r name cell; do
  want+=$'\n'$(single "$logs_dir" "$name" "$cell")
done < <(LC_ALL=C sort <<< "$names")
want_err=$(printf 'collect.sh: fifo.log: not a regular file; skipped\ncollect.sh: gone.log: %s' "$cannot_open")
cp "$quillstone" "$work/quillstone-copy"
# The program by a relative path, from another folder than the logs'; under a UTF-8
# locale and under C, which says nothing of the names' characters, taken as UTF-8 then.
for locale in C.UTF-8 C; do
  status=0
  (cd "$work/elsewhere" && LC_ALL=$locale QUILLSTONE=../quillstone-copy timeout 60 "$collect" ../logs out.csv) \
    2> "$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "status $status under $locale with a file that cannot be opened, not 1"
  [ "$(sed 's/\r$//' "$work/elsewhere/out.csv")" = "$want" ] ||
    fail "under $locale the rows are not in bytewise order, cells in CP932: $(cat -v "$work/elsewhere/out.csv")"
  [ "$(cat "$work/err")" = "$want_err" ] ||
    fail "under $locale the FIFO and the file that cannot be opened are not named: $(cat -v "$work/err")"
done
# At a terminal whose locale is UTF-8 the program's message shows as UTF-8 text, as the
# program itself shows it there; under C it stays the CP932 bytes.
for locale in C.UTF-8 C; do
  want_shown=$want_err
  [ "$locale" = C ] || want_shown=${want_err%"$cannot_open"}ファイルがオープンできません
  status=0
  shown=$(cd "$work/elsewhere" && LC_ALL=$locale QUILLSTONE=../quillstone-copy \
    timeout 60 script -qec "stty -onlcr && exec '$collect' ../logs out.csv" /dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "status $status at a terminal under $locale, not 1"
  [ "$shown" = "$want_shown" ] || fail "at a terminal under $locale the messages show as $(cat -v <<< "$shown")"
done
rm "$logs_dir/fifo.log"
echo "collect_test: names of every kind in bytewise order, cells in CP932, the failed and the FIFO named, in UTF-8 at a UTF-8 terminal"

# Under an EUC-JP locale the names are EUC-JP: 表示 is C9 BD BC A8 there, and 0xFF no
# character.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.eucjp'; then
  localedef -i ja_JP -f EUC-JP ja_JP.EUC-JP 2>/dev/null || true
fi
if locale -a 2>/dev/null | grep -qix 'ja_JP\.eucjp'; then
  mkdir "$work/euc"
  printf 'ERROR ID=A001\r\n' > "$work/euc/$(printf '\xc9\xbd\xbc\xa8.log')"
  printf 'WARN\r\n' > "$work/euc/$(printf 'a\xff.log')"
  LC_ALL=ja_JP.eucjp QUILLSTONE=$quillstone "$collect" "$work/euc" "$work/euc.csv"
  want_euc=$(printf '%s\n' "$header" "$(single "$work/euc" "$(printf 'a\xff.log')" 'a?.log')" \
    "$(single "$work/euc" "$(printf '\xc9\xbd\xbc\xa8.log')" "$(printf '\x95\x5c\x8e\xa6.log')")")
  [ "$(sed 's/\r$//' "$work/euc.csv")" = "$want_euc" ] ||
    fail "under EUC-JP the cells are not in CP932: $(cat -v "$work/euc.csv")"
  echo "collect_test: EUC-JP names written in CP932"
else
  echo "collect_test: no ja_JP.eucjp locale, and localedef cannot make one: EUC-JP names not tried"
fi

# A log removed after the listing, before its turn (one CPU, so B.log comes first).
stand_in() {  # FILE BODY [ARGUMENT]: a program that does BODY when its first argument is
  # ARGUMENT (-fB.log by default) and is quillstone otherwise
  printf '#!/bin/sh\n[ "$1" = "%s" ] || exec "%s" "$@"\n%s\n' "${3:--fB.log}" "$quillstone" "$2" > "$1"
  chmod +x "$1"
}
stand_in "$work/remover" "rm '$logs_dir/C.LOG'; exec '$quillstone' \"\$@\""
cp "$logs_dir/C.LOG" "$work/C.LOG"
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
status=0
QUILLSTONE=$work/remover taskset -c "$cpu" "$collect" "$logs_dir" "$work/removed.csv" 2> "$work/err" || status=$?
mv "$work/C.LOG" "$logs_dir/C.LOG"
[ "$status" -eq 1 ] || fail "status $status with a log removed before its turn, not 1"
grep -q C.LOG "$work/removed.csv" && fail "the removed log has a row"
grep -qxF "collect.sh: C.LOG: $cannot_open" "$work/err" || fail "the removed log is not named: $(cat -v "$work/err")"

# A program that cannot read one file: status 1, the file-name cell alone, a message;
# the other rows replace the CSV there was.
stand_in "$work/failing" "\"$quillstone\" -h >/dev/null
printf 'READ FAILED\r\r\n\r\n' >&2
printf '=\"a b.log\",\r\n'
exit 1" '-fa b.log'
printf 'old\r\n' > "$work/failing.csv"
status=0
QUILLSTONE=$work/failing "$collect" "$logs_dir" "$work/failing.csv" 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "status $status with a read failure, not 1"
[ "$(sed 's/\r$//' "$work/failing.csv")" = "$(LC_ALL=C grep -av '^="a b.log"' <<< "$want")" ] ||
  fail "the new CSV is not every row but the failed one's: $(cat -v "$work/failing.csv")"
grep -qxF 'collect.sh: a b.log: READ FAILED' "$work/err" || fail "read failure not named: $(cat -v "$work/err")"
# A run that ends with status 0 has still failed when it wrote a message, a row without
# its line end, or more than one line. BODY<TAB>MESSAGE, for B.log.
while IFS=$'\t' read -r body message; do
  stand_in "$work/odd" "\"$quillstone\" -h x >/dev/null
$body"
  status=0
  QUILLSTONE=$work/odd "$collect" "$logs_dir" "$work/odd.csv" 2> "$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "status $status when B.log's run does: $body"
  [ "$(sed 's/\r$//' "$work/odd.csv")" = "$(LC_ALL=C grep -av '^="B.log"' <<< "$want")" ] ||
    fail "the CSV is not every row but B.log's when its run does: $body"
  grep -qxF "collect.sh: B.log: $message" "$work/err" || fail "$body: B.log not named: $(cat -v "$work/err")"
done <<'EOF'
printf 'NOTE\r\r\n\r\r\n' >&2; printf '="B.log",1,\r\n'	NOTE
printf '="B.log",1,'	no row (exit status 0)
printf '="B.log",1,\r\n="B.log",2,\r\n'	no row (exit status 0)
EOF
echo "collect_test: a log removed before its turn and a log that fails cost only their rows"

# Runs that leave the CSV there was as it was. The interrupting stand-in kills the
# collector with SIGNAL when it reaches B.log, halfway through the folder.
printf 'old\r\n' > "$work/old.csv"
cp "$work/old.csv" "$work/old.want"
keeps() {  # STATUS MESSAGE COMMAND...: runs COMMAND in the background, its pid in $work/pid
  local want_status=$1 message=$2 status=0
  shift 2
  rm -f "$work/pid"
  "$@" 2> "$work/err" &
  echo $! > "$work/pid"
  { wait $! || status=$?; } 2>/dev/null  # no word from bash on the killed one
  [ "$status" -eq "$want_status" ] || fail "$* gives status $status, not $want_status: $(cat "$work/err")"
  cmp -s "$work/old.csv" "$work/old.want" || fail "$* changed the CSV there was: $(cat -v "$work/old.csv")"
  [ -z "$message" ] || grep -qF "$message" "$work/err" || fail "$* does not say: $message: $(cat "$work/err")"
  if [ "$want_status" -ne 137 ]; then
    [ "$(ls "$work"/old.csv.* 2>/dev/null)" = "" ] || fail "$* leaves its temporary file"
  fi
}
for signal in TERM KILL; do
  stand_in "$work/$signal" "while ! [ -s '$work/pid' ]; do sleep 0.1; done
kill -$signal \"\$(cat '$work/pid')\"
exec '$quillstone' \"\$@\""
done
mkdir "$work/tmp"
keeps 1 "interrupted; $work/old.csv is left as it was" env QUILLSTONE="$work/TERM" "$collect" "$logs_dir" "$work/old.csv"
# The run under way is stopped too, where each batch can lead a process group of its own.
if command -v setsid >/dev/null; then
  stand_in "$work/lingering" "while ! [ -s '$work/pid' ]; do sleep 0.1; done
kill -TERM \"\$(cat '$work/pid')\"
sleep 1
touch '$work/survived'"
  keeps 1 "interrupted" env QUILLSTONE="$work/lingering" "$collect" "$logs_dir" "$work/old.csv"
  sleep 2
  ! [ -e "$work/survived" ] || fail "an interrupted collector leaves its run of the program going on"
fi
stand_in "$work/no-header" 'echo "BAD HEADER" >&2; exit 1' -h
keeps 1 'the header run' env QUILLSTONE="$work/no-header" "$collect" "$logs_dir" "$work/old.csv"
keeps 2 "cannot find the program: $work/missing" env QUILLSTONE="$work/missing" "$collect" "$logs_dir" "$work/old.csv"
keeps 2 "cannot enter the folder: $work/no-such-folder" env QUILLSTONE="$quillstone" "$collect" "$work/no-such-folder" "$work/old.csv"
# A CSV that cannot be written whole: files beyond 8 KiB cannot be written, and the rows
# of 60 logs of 30 values each make more than that.
mkdir "$work/wide"
for i in $(seq 60); do
  for v in $(seq 100 129); do printf 'ID=%s\r\n' "$v"; done > "$work/wide/$i.log"
done
keeps 1 "cannot write $work/old.csv" bash -c 'ulimit -f 8; exec "$@"' limited \
  env QUILLSTONE="$quillstone" "$collect" "$work/wide" "$work/old.csv"
# A leftover of a killed run is harmless: the next run's temporary file has another name.
keeps 137 '' env TMPDIR="$work/tmp" QUILLSTONE="$work/KILL" "$collect" "$logs_dir" "$work/old.csv"
status=0
QUILLSTONE=$quillstone "$collect" "$root/examples/logs" "$work/no/such/dir.csv" 2> "$work/err" || status=$?
{ [ "$status" -eq 1 ] && grep -q "cannot write $work/no/such/dir.csv" "$work/err"; } ||
  fail "an unwritable output gives status $status and: $(cat "$work/err")"
QUILLSTONE=$quillstone "$collect" "$root/examples/logs" "$work/old.csv"
cmp -s "$work/old.csv" "$work/counts.csv" || fail "a run after a killed one does not write the CSV"
echo "collect_test: the CSV there was survives interruption, a failing header run, a missing program or folder, a full disk"

# Two collectors writing the same CSV at once: the CSV is one of them whole.
mkdir "$work/many"
for i in $(seq 300); do printf 'ERROR ID=A%03d\r\n' "$i" > "$work/many/$i.log"; done
QUILLSTONE=$quillstone "$collect" "$work/many" "$work/many.want"
QUILLSTONE=$quillstone "$collect" "$work/many" "$work/many.csv" & first=$!
QUILLSTONE=$quillstone "$collect" "$work/many" "$work/many.csv" & second=$!
wait "$first" && wait "$second" || fail "a collector failed beside another"
cmp -s "$work/many.csv" "$work/many.want" || fail "two collectors at once wrote $(grep -c . "$work/many.csv") lines, not 301"

# The program beside the script, then on the PATH, when QUILLSTONE is unset.
mkdir "$work/beside" "$work/path"
cp "$collect" "$quillstone" "$work/beside/"
cp "$quillstone" "$work/path/"
(unset QUILLSTONE; "$work/beside/collect.sh" "$root/examples/logs" "$work/beside.csv")
(unset QUILLSTONE; PATH=$work/path:$PATH "$collect" "$root/examples/logs" "$work/path.csv")
{ cmp -s "$work/beside.csv" "$work/counts.csv" && cmp -s "$work/path.csv" "$work/counts.csv"; } ||
  fail "the program beside the script or on the PATH gives another CSV"
echo "collect_test: two at once write a whole CSV; program found beside the script and on the PATH"

# Options typed in the locale's character set reach the program in CP932, once converted
# before anything is counted: as arguments after the CSV (each one word, quotes and
# spaces kept, OPTIONS left aside) or in OPTIONS, saved in that character set. The CSV
# must be byte for byte what the program writes given the CP932 bytes itself; ASCII and
# the escapes pass unchanged, so 表s (0x95 0x5C 0x73) is decoded byte by byte as ever.
# FORM LOCALE WORD... (UTF-8, converted to the locale's character set first)
opts_dir=$work/options
mkdir "$opts_dir"
printf '%s\r\n' 'ERROR エラー' 'エラー エラー 表s 表\s' "it's two words x'y\\" 'ソフト ID=ソ01' |
  iconv -f UTF-8 -t CP932 > "$opts_dir/a.log"
printf 'WARN\r\n%s\r\n' "$(printf 'エラー ID=ソ02' | iconv -f UTF-8 -t CP932)" > "$opts_dir/b.log"
locale_text() {  # LOCALE TEXT: TEXT in LOCALE's character set
  case $1 in *.eucjp) iconv -f UTF-8 -t EUC-JP <<< "$2" ;; *) printf '%s\n' "$2" ;; esac
}
# The script with OPTIONS set to WORDS, as an editor saves it in the locale's charset.
with_options() {  # LOCALE FILE WORD...
  local locale=$1 file=$2 line
  shift 2
  line="OPTIONS='$(locale_text "$locale" "$*")'"
  awk -v line="$line" '/^OPTIONS=/ && !done { print line; done = 1; next } { print }' "$collect" > "$file"
  chmod +x "$file"
}
options_case() {  # FORM LOCALE WORD...
  local form=$1 locale=$2 word args=() cp932=() want status=0
  shift 2
  for word; do
    args+=("$(locale_text "$locale" "$word")")
    cp932+=("$(iconv -f UTF-8 -t CP932 <<< "$word")")
  done
  want=$(cd "$opts_dir" && { "$quillstone" -h "${cp932[@]}" && "$quillstone" -fa.log "${cp932[@]}" &&
    "$quillstone" -fb.log "${cp932[@]}"; } 2>/dev/null)
  if [ "$form" = arguments ]; then
    LC_ALL=$locale QUILLSTONE=$quillstone "$collect" "$opts_dir" "$work/opts.csv" "${args[@]}" || status=$?
  else
    with_options "$locale" "$work/opts-collect.sh" "$@"
    LC_ALL=$locale QUILLSTONE=$quillstone "$work/opts-collect.sh" "$opts_dir" "$work/opts.csv" || status=$?
  fi
  [ "$status" -eq 0 ] || fail "$form $* under $locale gives status $status"
  [ "$(cat "$work/opts.csv")" = "$want" ] ||
    fail "$form $* under $locale: $(cat -v "$work/opts.csv"), not $(cat -v <<< "$want")"
}
options_case arguments C.UTF-8 -c ERROR エラー
options_case arguments C -c ERROR エラー
options_case OPTIONS C.UTF-8 -c エラー '表s' '表\s' -lID=ソ -p2
options_case arguments C.UTF-8 "it's" 'two words' "x'y\\" '\s' -lID= -p4
if locale -a 2>/dev/null | grep -qix 'ja_JP\.eucjp'; then
  options_case arguments ja_JP.eucjp -c エラー '表\s' -lID=ソ -p2
  options_case OPTIONS ja_JP.eucjp エラー ERROR
fi
grep -qaF "$(printf '="\x83G\x83\x89\x81[",')" "$work/opts.csv" || fail "no header cell エラー in CP932"
echo "collect_test: options typed in the locale's character set are counted in CP932, as arguments and in OPTIONS"

# A string CP932 cannot hold stops the collector, status 2, naming it, before the
# program ever runs: the CSV there was stays, no temporary file is made. FORM WORD...
printf 'old\r\n' > "$work/kept.csv"
stand_in "$work/recorder" "touch '$work/ran'; exec '$quillstone' \"\$@\"" -h
refused() {  # FORM MESSAGE WORD...
  local form=$1 message=$2 status=0
  shift 2
  rm -f "$work/ran"
  if [ "$form" = arguments ]; then
    LC_ALL=C.UTF-8 QUILLSTONE=$work/recorder "$collect" "$opts_dir" "$work/kept.csv" "$@" 2> "$work/err" || status=$?
  else
    with_options C.UTF-8 "$work/opts-collect.sh" "$@"
    LC_ALL=C.UTF-8 QUILLSTONE=$work/recorder "$work/opts-collect.sh" "$opts_dir" "$work/kept.csv" 2> "$work/err" || status=$?
  fi
  [ "$status" -eq 2 ] || fail "$form $* gives status $status, not 2"
  grep -qF "opts-collect.sh: $message" "$work/err" || grep -qF "collect.sh: $message" "$work/err" ||
    fail "$form $* does not say: $message: $(cat -v "$work/err")"
  [ "$(cat "$work/kept.csv")" = $'old\r' ] || fail "$form $* changed the CSV there was"
  ! [ -e "$work/ran" ] || fail "$form $* ran the program"
  [ "$(ls "$work"/kept.csv.* 2>/dev/null)" = "" ] || fail "$form $* leaves a temporary file"
}
refused arguments 'the option 한국 has a character CP932 lacks' -c ERROR 한국
refused arguments 'the option -lé= has a character CP932 lacks' -lé= -p2 ERROR
refused OPTIONS 'the option x€y has a character CP932 lacks' ERROR 'x€y'
refused arguments "the option $(printf '\x83G') is not UTF-8 text" ERROR "$(printf '\x83G')"
echo "collect_test: a string CP932 lacks stops the collector before any run, status 2, named"

# The new CSV keeps the mode, group and (run as root) owner of the one it replaces; a
# new CSV gets what > gives under the umask. OLD_MODE (- for none) UMASK WANT_MODE.
owner=$(id -u) group=$(id -g)
if [ "$owner" -eq 0 ]; then
  owner=4321 group=4322  # root may give any ids
else
  for other in $(id -G); do [ "$other" = "$group" ] || { group=$other; break; }; done
fi
while read -r old_mode mask want_mode; do
  rm -f "$work/mode.csv"
  if [ "$old_mode" != - ]; then
    printf 'old\r\n' > "$work/mode.csv"
    chmod "$old_mode" "$work/mode.csv"
    chown "$owner:$group" "$work/mode.csv" 2>/dev/null || chgrp "$group" "$work/mode.csv"
  fi
  (umask "$mask" && QUILLSTONE=$quillstone "$collect" "$root/examples/logs" "$work/mode.csv")
  cmp -s "$work/mode.csv" "$work/counts.csv" || fail "no new CSV over one of mode $old_mode"
  got=$(stat -c '%a %u %g' "$work/mode.csv")
  if [ "$old_mode" = - ]; then want="$want_mode $(id -u) $(id -g)"; else want="$want_mode $owner $group"; fi
  [ "$got" = "$want" ] || fail "a CSV of mode $old_mode under umask $mask becomes $got, not $want"
done <<'EOF'
640 022 640
600 000 600
604 077 604
- 027 640
- 002 664
EOF
echo "collect_test: a replaced CSV keeps its mode, group and owner (ids $owner:$group); a new one follows the umask"
