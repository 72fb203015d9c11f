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
# Rows come in bytewise order of the file names, which for UTF-8 names is the order of
# their characters' code points, the order collect.bat writes them in. A file that
# fails (the program's status is not 0, its row is empty, or it wrote a message) is named
# on standard error with the program's message and gets no row. Exit status: 0 when
# every file was counted and written, 1 when a file failed or the output could not be
# written, 2 when the program or the folder is missing.
OPTIONS='-c -lID= -p4 ERROR WARN'

me=${0##*/}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QUILLSTONE:-}" ]; then
  QUILLSTONE=quillstone
  for candidate in "$here/quillstone" "$here/../../../bin/quillstone"; do
    if [ -f "$candidate" ] && [ -x "$candidate" ]; then QUILLSTONE=$candidate; break; fi
  done
fi
# The runs happen inside the folder: a relative path must be made absolute first.
case $QUILLSTONE in
  /*) program=$QUILLSTONE ;;
  */*) program=$(pwd)/$QUILLSTONE ;;
  *) program=$(command -v "$QUILLSTONE" 2>/dev/null) || program= ;;
esac
if ! [ -f "$program" ] || ! [ -x "$program" ]; then
  echo "$me: cannot find the program: $QUILLSTONE" >&2
  exit 2
fi

folder=${1:-.}
output=${2:-counts.csv}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# The program's messages: what it wrote to standard error after the banner's line, with
# its CR and blank lines left out.
messages() {
  tail -n +2 "$1" | tr -d '\r' | grep -v '^$'
}

# Names a failed run on standard error with the program's message.
report() {  # NAME STATUS
  text=$(messages "$work/err")
  [ -n "$text" ] || text="no row (exit status $2)"
  printf '%s: %s: %s\n' "$me" "$1" "$text" >&2
}

# Rows name the files as the runs were given them: run inside the folder so that the
# names are the bare file names. Sort them bytewise, as on any machine.
cd "$folder" || {
  echo "$me: cannot enter the folder: $folder" >&2
  exit 2
}
LC_ALL=C
export LC_ALL

# The header run's standard error is the banner alone; a data run that writes anything
# else to it has failed.
# shellcheck disable=SC2086  # OPTIONS is meant to split into words
"$program" -h $OPTIONS >"$work/row" 2>"$work/err"
status=$?
if [ "$status" -ne 0 ] || [ "$(wc -c <"$work/row")" -le 2 ] || [ -n "$(messages "$work/err")" ]; then
  report "the header run ($OPTIONS)" "$status"
  exit 1
fi
mv "$work/err" "$work/banner"
if ! cat "$work/row" >"$output"; then
  echo "$me: cannot write $output" >&2
  exit 1
fi

result=0
# The extension in any case, as on Windows.
for log in *.[lL][oO][gG]; do
  # A folder named *.log is no log (collect.bat skips it too); a dangling link is tried
  # and reported.
  [ -e "$log" ] || [ -L "$log" ] || continue
  [ -d "$log" ] && continue
  # shellcheck disable=SC2086
  "$program" "-f$log" $OPTIONS >"$work/row" 2>"$work/err"
  status=$?
  if [ "$status" -ne 0 ] || [ "$(wc -c <"$work/row")" -le 2 ] || ! cmp -s "$work/err" "$work/banner"; then
    report "$log" "$status"
    result=1
  elif ! cat "$work/row" >>"$output"; then
    echo "$me: cannot write $output" >&2
    exit 1
  fi
done
exit "$result"
