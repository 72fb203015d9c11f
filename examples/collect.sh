#!/bin/sh
# Collects one CSV for a spreadsheet: the header row, then one data row per *.log file of
# a folder, all with the same options.
#
#   examples/collect.sh [FOLDER] [OUTPUT.csv]      (defaults: . and counts.csv)
#
# To count other strings, change OPTIONS: the header run and every data run use it, so
# the columns line up. Write a space inside a string as \s and a TAB as \t, e.g.
#   OPTIONS='-c -lID= -p4 ERROR WARN time\sout'
# QUILLSTONE names the program if it is not on the PATH.
OPTIONS='-c -lID= -p4 ERROR WARN'
QUILLSTONE=${QUILLSTONE:-quillstone}

folder=${1:-.}
output=${2:-counts.csv}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac

# Rows name the files as the runs were given them: run inside the folder so that the
# names are the bare file names. Sort them bytewise, as on any machine.
cd "$folder" || exit 1
LC_ALL=C
export LC_ALL
# shellcheck disable=SC2086  # OPTIONS is meant to split into words
"$QUILLSTONE" -h $OPTIONS 2>/dev/null > "$output"
for log in *.log; do
  [ -e "$log" ] || continue
  # shellcheck disable=SC2086
  "$QUILLSTONE" "-f$log" $OPTIONS 2>/dev/null >> "$output"
done
