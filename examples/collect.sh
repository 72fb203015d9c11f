#!/bin/sh
# Collects one CSV for a spreadsheet: the header row, then one data row per *.log file of
# a folder (the extension in any case), all with the same options.
#
#   collect.sh [FOLDER [OUTPUT.csv [OPTION...]]]      (defaults: ., counts.csv, OPTIONS)
#
# Options given after OUTPUT are the program's options and strings, one per argument, in
# place of OPTIONS; the header run and every data run use them, so the columns line up.
# OPTIONS is split at spaces: write a space inside a string as \s and a TAB as \t, e.g.
#   OPTIONS='-c -lID= -p4 ERROR WARN time\sout'
# The options are typed in the locale's character set and converted to Shift_JIS (CP932)
# once, before anything is counted, so that a Japanese string counts in a Shift_JIS log;
# a string with a character CP932 lacks, or with a byte the character set does not allow,
# stops the collector (status 2), since counting another string gives wrong columns.
# ASCII, and so the escapes, pass unchanged.
# QUILLSTONE names the program (a path, relative ones too, or a command on the PATH);
# unset, it is the quillstone beside this script, else quillstone on the PATH.
#
# The logs are counted on every CPU the script may use; the rows still come in bytewise
# order of the file names, which for UTF-8 names is the order of their characters' code
# points, the order collect.bat writes them in. The file-name cells are in CP932,
# converted from the locale's character set, as collect.bat writes them: a character
# CP932 lacks, and a byte the character set does not allow, becomes a ?.
#
# The CSV is written to a temporary file beside OUTPUT and moved over it only when every
# row is in, so an interrupted or failed run leaves the CSV there was before as it was.
# The new CSV takes the mode and group of the one it replaces (and its owner, when run as
# root); a new one gets the mode > would give it. A log that fails (the program's status
# is not 0, its row is empty or not one line, or it wrote a message) or that is not a
# regular file is named on standard error with the reason and gets no row; the others
# still make the new CSV. The program's message is shown in UTF-8 where standard error
# is a terminal whose locale is UTF-8, else in CP932 as the program wrote it.
# Exit status: 0 when every log was counted and the CSV written, 1 when a log failed or
# the CSV was not replaced (the message says which), 2 when the program, the folder or
# iconv is missing or an option cannot be given in CP932.
OPTIONS='-c -lID= -p4 ERROR WARN'

me=${0##*/}
if [ "$#" -eq 1 ] && [ "$1" = --help ]; then
  printf 'usage: %s [FOLDER [OUTPUT.csv [OPTION...]]]\n' "$me"
  printf 'Counts every *.log file of FOLDER (default .) into OUTPUT.csv (default counts.csv)\n'
  printf 'with the options given, by default: %s\n' "$OPTIONS"
  exit 0
fi
folder=${1:-.}
output=${2:-counts.csv}
case $output in /*) ;; *) output=$PWD/$output ;; esac
# Leaves OUTPUT as it was: says why, and ends with STATUS (1 unless given).
keep() {  # REASON [STATUS]
  printf '%s: %s; %s is left as it was\n' "$me" "$1" "$output" >&2
  exit "${2:-1}"
}
# The options, one per positional parameter from here on.
if [ "$#" -gt 2 ]; then
  shift 2
else
  set -f  # OPTIONS is split into words, not matched against file names
  # shellcheck disable=SC2086  # OPTIONS is meant to split into words
  set -- $OPTIONS
  set +f
fi

case $0 in */*) here=${0%/*} ;; *) here=. ;; esac
if [ -z "${QUILLSTONE:-}" ]; then
  QUILLSTONE=quillstone
  if [ -f "$here/quillstone" ] && [ -x "$here/quillstone" ]; then QUILLSTONE=$here/quillstone; fi
fi
# The runs happen in other folders: a relative path must be made absolute first.
case $QUILLSTONE in
  /*) program=$QUILLSTONE ;;
  */*) program=$PWD/$QUILLSTONE ;;
  *) program=$(command -v "$QUILLSTONE" 2>/dev/null) || program= ;;
esac
if ! [ -f "$program" ] || ! [ -x "$program" ]; then
  keep "cannot find the program: $QUILLSTONE" 2
fi

# The names' and the options' character set, read before LC_ALL=C below hides it. The C
# locale says nothing about it, and most text is UTF-8 then.
charset=$(locale charmap 2>/dev/null) || charset=
# The program's messages are relayed as the program itself shows them on a stream:
# UTF-8 at a terminal whose locale is UTF-8, else the CP932 bytes it writes.
shown=CP932
if [ -t 2 ] && [ "$charset" = UTF-8 ]; then shown=UTF-8; fi
case $charset in '' | ANSI_X3.4-1968 | ASCII | US-ASCII | POSIX | C) charset=UTF-8 ;; esac
if ! iconv -f "$charset" -t CP932 </dev/null >/dev/null 2>&1; then
  keep "iconv cannot convert from $charset to CP932" 2
fi
LC_ALL=C
export LC_ALL

# The options in CP932, each quoted for the shell, in one string that eval gives back as
# the words they were. A string that does not convert stops everything here, before any
# file is made or read.
options=
for option; do
  case $option in
    *[![:print:][:cntrl:]]*)
      if ! converted=$(printf '%s/\n' "$option" | iconv -f "$charset" -t CP932 2>/dev/null); then
        if printf '%s/\n' "$option" | iconv -f "$charset" -t UTF-8 >/dev/null 2>&1; then
          why="has a character CP932 lacks"
        else
          why="is not $charset text, the locale's character set"
        fi
        keep "the option $option $why; the options are converted to CP932 for the program" 2
      fi
      option=${converted%/} ;;
  esac
  quoted=
  while :; do
    case $option in
      *\'*) quoted=$quoted${option%%\'*}"'\\''"; option=${option#*\'} ;;
      *) quoted=$quoted$option; break ;;
    esac
  done
  # shellcheck disable=SC2089  # quoted for eval
  options="$options '$quoted'"
done
set --

work=
temp=
xargs_pid=
trap 'rm -rf "$work" ${temp:+"$temp"}' EXIT
# Stops the counting too: xargs first, so that it starts no more batches, then each
# batch with its run of the program (a batch leads a process group of its own where
# setsid is there; else the run it is in goes on to its end).
interrupted() {
  if [ -n "$xargs_pid" ]; then
    kill "$xargs_pid" 2>/dev/null
    for batch in "$work"/pid.*; do
      [ -f "$batch" ] || continue
      kill -s TERM -- "-${batch##*.}" 2>/dev/null || kill -s TERM "${batch##*.}" 2>/dev/null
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
# time each write a whole CSV, the later replacing the earlier. It stays private until
# it gets the CSV's permissions, just before the move.
temp=$(mktemp "$output.XXXXXX" 2>/dev/null) || { temp=; keep "cannot write $output"; }

# The program's messages: what it wrote to standard error after the banner's line, with
# its CR and blank lines left out.
messages() {
  tail -n +2 "$1" | tr -d '\r' | grep -v '^$'
}

# The header run's standard error is the banner alone; a data run that writes anything
# else to it has failed.
eval "\"\$program\" -h $options" >"$work/header" 2>"$work/banner"
status=$?
text=$(messages "$work/banner")
if [ "$status" -ne 0 ] || [ "$(wc -c <"$work/header")" -le 2 ] || [ -n "$text" ]; then
  if [ "$shown" = UTF-8 ] && [ -n "$text" ]; then
    text=$(printf '%s\n' "$text" | iconv -f CP932 -t UTF-8 2>/dev/null) || text=$(messages "$work/banner")
  fi
  keep "the header run (${options# }) failed: ${text:-no row (exit status $status)}"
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
# The runs write to two files of the batch, each run's output ended by a line that
# names its log, since a new file for each run cost more than the run where the program
# reserves room in a file before it writes; when the batch is done, one awk checks the
# runs and writes the rows of those that did not fail to rows/FIRST, FIRST the index of
# the batch's first log, so that the batches' files sort in name order too. A failure
# goes to rows/INDEX.err. For an ASCII name all is done in builtins but the program.
batch='
set -f
nl="
"
links=$work/links.$$
printf "" >"$work/pid.$$" || exit 1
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
# The reason in REASON_FILE as the collector shows it: see shown.
show_reason() {  # REASON_FILE
  if [ "$shown" = UTF-8 ] && text=$(iconv -f CP932 -t UTF-8 <"$1" 2>/dev/null); then
    printf "%s\n" "$text"
  else
    cat "$1"
  fi
}
cd "$folder" || exit 1
first=${1%%/*}
mark="$(printf "\036") $$"
exec 3>>"$work/out.$$" 4>>"$work/msg.$$" || exit 1
for item; do
  [ -d "$work" ] || exit 1  # the collector has ended
  index=${item%%/*}
  name=${item#*/}
  if ! [ -f "$name" ]; then
    [ -d "$name" ] && continue
    if [ -e "$name" ]; then
      printf "%s: %s: not a regular file; skipped\n" "$me" "$name" >"$work/rows/$index.err" || exit 1
      continue
    fi
  fi
  # A name that is all ASCII is its own cell; another runs as a link named by its cell.
  case $name in
    *[![:print:][:cntrl:]]*)
      [ -d "$links" ] || mkdir "$links" || exit 1
      to_cp932 "$name"
      ln -sf "$folder/$name" "$links/$cell" || exit 1
      cd "$links" || exit 1
      eval "\"\$program\" \"-f\$cell\" $options" >&3 2>&4
      status=$?
      cd "$folder" || exit 1 ;;
    *)
      eval "\"\$program\" \"-f\$name\" $options" >&3 2>&4
      status=$? ;;
  esac
  # On a line of its own whether or not the run ended its output with a line end.
  printf "\n%s %s %s\n" "$mark" "$index" "$status" >&3 || exit 1
  printf "\n%s %s\n" "$mark" "$index" >&4 || exit 1
done
exec 3>&- 4>&-
# A run has failed unless its status is 0, its output one row and a line end, and its
# messages the banner alone. The failed, one INDEX a line, each with its reason in
# rows/INDEX.why; the others their rows in rows/FIRST.
failed=
[ -f "$work/out.$$" ] && failed=$(awk -v work="$work" -v mark="$mark" -v first="$first" -v batch="$$" "
BEGIN {
  while ((getline line <(work \"/banner\")) > 0) banner = banner line \"\\n\"
  file = work \"/msg.\" batch
  text = \"\"; lines = 0
  while ((getline line <file) > 0) {
    if (index(line, mark \" \") == 1) {
      split(line, end, \" \")
      whole[end[3]] = text
      text = \"\"; lines = 0
      continue
    }
    text = text (lines++ ? \"\\n\" : \"\") line
  }
  file = work \"/out.\" batch
  rows = work \"/rows/\" first
  text = \"\"; lines = 0
  while ((getline line <file) > 0) {
    if (index(line, mark \" \") != 1) {
      if (lines++ == 0) row = line; else text = text \"\\n\" line
      continue
    }
    split(line, end, \" \")
    if (end[4] == 0 && text == \"\\n\" && length(row) > 1 && whole[end[3]] == banner) {
      print row >rows
    } else {
      reason = \"\"
      count = split(whole[end[3]], said, \"\\n\")
      for (i = 2; i <= count; i++) {
        gsub(/\\r/, \"\", said[i])
        if (said[i] != \"\") reason = reason (reason == \"\" ? \"\" : \"\\n\") said[i]
      }
      if (reason == \"\") reason = \"no row (exit status \" end[4] \")\"
      why = work \"/rows/\" end[3] \".why\"
      print reason >why
      close(why)
      print end[3]
    }
    text = \"\"; lines = 0
  }
}") || exit 1
for item; do
  [ -n "$failed" ] || break
  index=${item%%/*}
  case $nl$failed$nl in *"$nl$index$nl"*) ;; *) continue ;; esac
  { printf "%s: %s: " "$me" "${item#*/}" && show_reason "$work/rows/$index.why"; } \
    >"$work/rows/$index.err" || exit 1
done
# Done: an interruption from now on must not signal this pid, which may be reused.
rm -f "$work/pid.$$"
'

mkdir "$work/rows" "$work/err" || keep "cannot write in $work"
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null) || cpus=1
case $cpus in '' | *[!0-9]* | 0) cpus=1 ;; esac
# A few batches per CPU, so that a CPU that ends early takes another.
size=$(( (count + 4 * cpus - 1) / (4 * cpus) ))
[ "$size" -ge 1 ] || size=1
[ "$size" -le 200 ] || size=200
# Each batch in a process group of its own, so that an interruption stops its run of
# the program too, not just the batch.
setsid=$(command -v setsid 2>/dev/null) || setsid=
# shellcheck disable=SC2090  # options is quoted for the batches' eval
export program options work folder charset shown me
# What the batches' shells say themselves is kept for a failure: a batch stopped when
# the collector is interrupted would only say "Terminated".
xargs -0 -n "$size" -P "$cpus" $setsid sh -c "$batch" sh <"$work/list" 2>"$work/batches.err" &
xargs_pid=$!
wait "$xargs_pid" || {
  status=$?
  cat "$work/batches.err" >&2
  keep "the logs could not all be counted (xargs status $status)"
}
xargs_pid=

# The rows and the failures in name order: the batches' rows, each file named by the
# index of its first log, and each failure's message.
result=0
for rows in "$work"/rows/??????????; do
  [ -f "$rows" ] && printf '%s\0' "$rows"
done >"$work/files" || keep "cannot write in $work"
if [ -s "$work/files" ]; then
  xargs -0 cat -- <"$work/files" >>"$temp" || keep "cannot write $output"
fi
for failure in "$work"/rows/*.err; do
  [ -f "$failure" ] || continue
  cat "$failure" >&2
  result=1
done

# The new CSV's permissions: those of the CSV it replaces, the group too (and the owner,
# which only root may give), so that a private CSV stays private; else those > gives a
# new file. Where the group cannot be given, the group's permissions are left out.
if [ -f "$output" ]; then
  set -f
  # shellcheck disable=SC2046  # the fields of ls's line
  set -- $(ls -lndL -- "$output")
  set +f
  mode=${1#?}
  gid=$4
  perms=
  group=kept
  if [ "$(id -u)" -eq 0 ]; then chown "$3:$gid" "$temp"; else chgrp "$gid" "$temp"; fi 2>/dev/null || {
    group=lost
    printf '%s: %s: cannot give it the group %s of the CSV it replaces; no group may read it\n' \
      "$me" "$output" "$gid" >&2
  }
  for who in u g o; do
    bits=
    case $mode in r*) bits=r ;; esac
    mode=${mode#?}
    case $mode in w*) bits=${bits}w ;; esac
    mode=${mode#?}
    case $mode in [xst]*) bits=${bits}x ;; esac
    mode=${mode#?}
    [ "$who$group" = glost ] && bits=
    perms=$perms${perms:+,}$who=$bits
  done
else
  perms=$(printf '%o' $(( 0666 & ~0$(umask) )))
fi
chmod "$perms" "$temp" || keep "cannot give $output its permissions"
# Once the CSV is moved, an interruption has nothing left to undo.
trap '' HUP INT TERM
mv -f "$temp" "$output" || keep "cannot write $output"
temp=
exit "$result"
