#!/bin/sh
# Collects one CSV for a spreadsheet: the header row, then one data row per *.log file of
# a folder (the extension in any case), all with the same options.
#
#   collect.sh [FOLDER] [OUTPUT.csv]      (defaults: . and counts.csv)
#
# To count other strings, change OPTIONS: the header run and every data run use it, so
# the columns line up. Write a space inside a string as \s and a TAB as \t, e.g.
#   OPTIONS='-c -lID= -p4 ERROR WARN time\sout'
# QUILLSTONE names the program (a path, relative ones too, or a command on the PATH);
# unset, it is the quillstone beside this script or in ../../../bin (an unpacked
# .tar.gz), else quillstone on the PATH.
#
# The logs are counted on every CPU the script may use; the rows still come in bytewise
# order of the file names, which for UTF-8 names is the order of their characters' code
# points, the order collect.bat writes them in. The file-name cells are in Shift_JIS
# (CP932), converted from the locale's character set, as collect.bat writes them: a
# character CP932 lacks, and a byte the character set does not allow, becomes a ?.
#
# The CSV is written to a temporary file beside OUTPUT and moved over it only when every
# row is in, so an interrupted or failed run leaves the CSV there was before as it was.
# A log that fails (the program's status is not 0, its row is empty, or it wrote a
# message) or that is not a regular file is named on standard error with the reason and
# gets no row; the others still make the new CSV. Exit status: 0 when every log was
# counted and the CSV written, 1 when a log failed or the CSV was not replaced (the
# message says which), 2 when the program, the folder or iconv is missing.
OPTIONS='-c -lID= -p4 ERROR WARN'

me=${0##*/}
folder=${1:-.}
output=${2:-counts.csv}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
# Leaves OUTPUT as it was: says why, and ends with STATUS (1 unless given).
keep() {  # REASON [STATUS]
  printf '%s: %s; %s is left as it was\n' "$me" "$1" "$output" >&2
  exit "${2:-1}"
}

here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QUILLSTONE:-}" ]; then
  QUILLSTONE=quillstone
  for candidate in "$here/quillstone" "$here/../../../bin/quillstone"; do
    if [ -f "$candidate" ] && [ -x "$candidate" ]; then QUILLSTONE=$candidate; break; fi
  done
fi
# The runs happen in other folders: a relative path must be made absolute first.
case $QUILLSTONE in
  /*) program=$QUILLSTONE ;;
  */*) program=$(pwd)/$QUILLSTONE ;;
  *) program=$(command -v "$QUILLSTONE" 2>/dev/null) || program= ;;
esac
if ! [ -f "$program" ] || ! [ -x "$program" ]; then
  keep "cannot find the program: $QUILLSTONE" 2
fi

# The names' character set, read before LC_ALL=C below hides it. The C locale says
# nothing about it, and most names are UTF-8 then.
charset=$(locale charmap 2>/dev/null) || charset=
case $charset in '' | ANSI_X3.4-1968 | ASCII | US-ASCII | POSIX | C) charset=UTF-8 ;; esac
if ! iconv -f "$charset" -t CP932 </dev/null >/dev/null 2>&1; then
  keep "iconv cannot convert file names from $charset to CP932" 2
fi
LC_ALL=C
export LC_ALL

work=
temp=
xargs_pid=
trap 'rm -rf "$work" ${temp:+"$temp"}' EXIT
# Stops the counting too: xargs first, so that it starts no more batches, then each
# batch, which stops its run of the program.
interrupted() {
  if [ -n "$xargs_pid" ]; then
    kill "$xargs_pid" 2>/dev/null
    for batch in "$work"/pid.*; do
      [ -f "$batch" ] && kill "${batch##*.}" 2>/dev/null
    done
  fi
  keep "interrupted"
}
trap interrupted HUP INT TERM

work=$(mktemp -d) || keep "cannot make a temporary folder" 2
cd "$folder" 2>/dev/null || keep "cannot enter the folder: $folder" 2
folder=$PWD
if [ -d "$output" ]; then keep "$output is a folder"; fi
# Beside the output, so that moving it over the output is a rename, never a copy that
# could stop half-way; unique, so that collectors writing the same output at the same
# time each write a whole CSV, the later replacing the earlier.
temp=$(mktemp "$output.XXXXXX" 2>/dev/null) || { temp=; keep "cannot write $output"; }
# The mode a new file gets, not the private one mktemp gives.
chmod "$(printf '%o' $(( 0666 & ~0$(umask) )))" "$temp"

# The program's messages: what it wrote to standard error after the banner's line, with
# its CR and blank lines left out.
messages() {
  tail -n +2 "$1" | tr -d '\r' | grep -v '^$'
}

# The header run's standard error is the banner alone; a data run that writes anything
# else to it has failed.
set -f  # OPTIONS is split into words, not matched against file names
# shellcheck disable=SC2086  # OPTIONS is meant to split into words
"$program" -h $OPTIONS >"$work/header" 2>"$work/banner"
status=$?
set +f
text=$(messages "$work/banner")
if [ "$status" -ne 0 ] || [ "$(wc -c <"$work/header")" -le 2 ] || [ -n "$text" ]; then
  keep "the header run ($OPTIONS) failed: ${text:-no row (exit status $status)}"
fi
cat "$work/header" >"$temp" || keep "cannot write $output"

# The list for the batches: one NUL-ended "INDEX/NAME" per log, in bytewise order of the
# names (a name holds no /). The indexes have one width, so that their files sort in
# that order too. A folder named *.log is no log (collect.bat skips it too); a dangling
# link is tried and reported.
count=0
for log in *.[lL][oO][gG]; do
  [ -e "$log" ] || [ -L "$log" ] || continue
  [ -d "$log" ] && continue
  count=$((count + 1))
  printf '%s/%s\0' $((1000000000 + count)) "$log"
done >"$work/list" || keep "cannot write the list of logs in $work"

# One batch: counts each log it is given, one at a time, in its own folder of links.
# A log's row goes to rows/INDEX, left empty when the log fails; its failure goes to
# rows/INDEX.err. For an ASCII name all is done in builtins but the program itself, which
# runs in the background so that the batch can stop it when the collector is interrupted.
# shellcheck disable=SC2016  # expanded by the batch's shell
batch='
set -f
nl="
"
links=$work/links.$$
run=
printf "" >"$work/pid.$$" || exit 1
trap "[ -n \"\$run\" ] && kill \"\$run\" 2>/dev/null; exit 1" TERM
# The text of FILE as the read builtin sees it, each line ended.
slurp() {
  text=
  while IFS= read -r line || [ -n "$line" ]; do text=$text$line$nl; done <"$1"
}
# to_cp932 NAME sets cell to NAME in CP932, converted from the locale character set;
# character by character where the whole name does not convert, a ? for each character
# CP932 lacks and for each byte that is no character. iconv stops at the first of them
# and says where; a / (no part of a name, and no part of a CP932 character) keeps an
# unfinished character at the end from being taken for the end of the input.
to_cp932() {
  cell=
  rest=$1
  while [ -n "$rest" ]; do
    out=$(iconv -f "$charset" -t CP932 2>"$links/iconv.err" <<EOF
$rest/
EOF
    ) && { cell=$cell${out%/}; return; }
    cell=$cell$out
    IFS= read -r line <"$links/iconv.err"
    at=${line##*position }
    case $at in "" | *[!0-9]*) at=0 ;; esac
    while [ "$at" -gt 0 ]; do rest=${rest#?}; at=$((at - 1)); done
    # The first character of rest does not convert: the shortest start of rest that is
    # a character is it; where there is none, the first byte is no character.
    one=?
    size=1
    tail=${rest#?}
    for length in 1 2 3 4; do
      head=${rest%"$tail"}
      if piece=$(iconv -f "$charset" -t CP932 2>/dev/null <<EOF
$head/
EOF
      ); then
        one=${piece%/}
        size=$length
        break
      elif iconv -f "$charset" -t UTF-8 >/dev/null 2>&1 <<EOF
$head/
EOF
      then
        size=$length
        break
      fi
      [ -n "$tail" ] || break
      tail=${tail#?}
    done
    while [ "$size" -gt 0 ]; do rest=${rest#?}; size=$((size - 1)); done
    cell=$cell$one
  done
}
for item; do
  [ -d "$work" ] || exit 1  # the collector has ended
  index=${item%%/*}
  name=${item#*/}
  path=$folder/$name
  [ -d "$path" ] && { : >"$work/rows/$index"; continue; }
  if [ -e "$path" ] && ! [ -f "$path" ]; then
    : >"$work/rows/$index" || exit 1
    printf "%s: %s: not a regular file; skipped\n" "$me" "$name" >"$work/rows/$index.err" || exit 1
    continue
  fi
  # A name that is all ASCII is its own cell; another runs as a link named by its cell.
  case $name in
    *[![:print:][:cntrl:]]*)
      [ -d "$links" ] || mkdir "$links" || exit 1
      to_cp932 "$name"
      ln -sf "$path" "$links/$cell" || exit 1
      cd "$links" || exit 1 ;;
    *)
      cell=$name
      cd "$folder" || exit 1 ;;
  esac
  # New files, never emptied ones: a file system may write an emptied file out to disk
  # before it lets go of it.
  # shellcheck disable=SC2086
  "$program" "-f$cell" $OPTIONS >"$work/rows/$index" 2>"$work/err/$index" &
  run=$!
  wait "$run"
  status=$?
  run=
  slurp "$work/err/$index"
  row=
  IFS= read -r row <"$work/rows/$index"
  [ "$status" -eq 0 ] && [ "${#row}" -gt 1 ] && [ "$text" = "$banner" ] && continue
  : >"$work/rows/$index" || exit 1
  text=$(tail -n +2 "$work/err/$index" | tr -d "\r" | grep -v "^\$")
  printf "%s: %s: %s\n" "$me" "$name" "${text:-no row (exit status $status)}" \
    >"$work/rows/$index.err" || exit 1
done
rm -f "$work/pid.$$"
'

mkdir "$work/rows" "$work/err" || keep "cannot write in $work"
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null) || cpus=1
case $cpus in '' | *[!0-9]* | 0) cpus=1 ;; esac
# A few batches per CPU, so that a CPU that ends early takes another.
size=$(( (count + 4 * cpus - 1) / (4 * cpus) ))
[ "$size" -ge 1 ] || size=1
[ "$size" -le 200 ] || size=200
# The batch reads the banner as slurp does: each line ended.
banner=$(while IFS= read -r line || [ -n "$line" ]; do printf '%s\n' "$line"; done <"$work/banner"; printf /)
banner=${banner%/}
export program OPTIONS work folder charset me banner
# What the batches' shells say themselves is kept for a failure: a batch stopped when
# the collector is interrupted would only say "Terminated".
xargs -0 -n "$size" -P "$cpus" sh -c "$batch" sh <"$work/list" 2>"$work/batches.err" &
xargs_pid=$!
wait "$xargs_pid" || {
  status=$?
  cat "$work/batches.err" >&2
  keep "the logs could not all be counted (xargs status $status)"
}
xargs_pid=

# The rows and the failures in name order.
result=0
index=1000000000
end=$((1000000000 + count))
while [ "$index" -lt "$end" ]; do
  index=$((index + 1))
  printf '%s\0' "$work/rows/$index"
done >"$work/files" || keep "cannot write in $work"
if [ "$count" -gt 0 ]; then
  xargs -0 cat -- <"$work/files" >>"$temp" || keep "cannot write $output"
fi
for failure in "$work"/rows/*.err; do
  [ -f "$failure" ] || continue
  cat "$failure" >&2
  result=1
done
# Once the CSV is moved, an interruption has nothing left to undo.
trap '' HUP INT TERM
mv -f "$temp" "$output" || keep "cannot write $output"
temp=
exit "$result"
