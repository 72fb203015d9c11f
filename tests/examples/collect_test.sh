#!/usr/bin/env bash
# Runs examples/collect.sh as a user runs it:
#  - over the example logs: one header row, one row per log, each data row with the
#    header's cells up to PnNum plus its values, every row byte for byte a single run's;
#  - over a folder with a Japanese name, a name with a space, a dangling link and a
#    folder named *.log: rows in bytewise order, the failed file named with the
#    program's message and left out, status 1;
#  - with a program that fails to read one file, a missing program, an unwritable
#    output, and the program found beside the script or on the PATH.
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
single() {  # FOLDER NAME: the row one run writes, CR removed
  # shellcheck disable=SC2086
  (cd "$1" && "$quillstone" "-f$2" $options 2>/dev/null | sed 's/\r$//')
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

# Japanese and spaced names, a file that cannot be opened, a folder that is no log. The
# program is given by a relative path, from another folder than the logs'.
logs_dir=$work/logs
mkdir -p "$logs_dir/dir.log" "$work/elsewhere"
printf 'ERROR ID=A001\r\nWARN\r\n' > "$logs_dir/表示.log"
printf 'WARN ID=B002\r\n' > "$logs_dir/a b.log"
printf 'ERROR ERROR\r\n' > "$logs_dir/B.log"
printf 'WARN\r\n' > "$logs_dir/C.LOG"
printf 'WARN\r\n' > "$logs_dir/not-a.logs"
ln -s "$work/nowhere" "$logs_dir/gone.log"
cp "$quillstone" "$work/quillstone-copy"
status=0
(cd "$work/elsewhere" && QUILLSTONE=../quillstone-copy "$collect" ../logs out.csv) 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "status $status with a file that cannot be opened, not 1"
want=$(printf '%s\n' "$header" "$(single "$logs_dir" B.log)" "$(single "$logs_dir" C.LOG)" \
  "$(single "$logs_dir" 'a b.log')" "$(single "$logs_dir" 表示.log)")
[ "$(sed 's/\r$//' "$work/elsewhere/out.csv")" = "$want" ] ||
  fail "rows are not B.log, C.LOG, a b.log, 表示.log in that order: $(cat -v "$work/elsewhere/out.csv")"
[ "$(cat "$work/err")" = "collect.sh: gone.log: $cannot_open" ] ||
  fail "the file that cannot be opened is not named with the message: $(cat -v "$work/err")"
echo "collect_test: Japanese and spaced names counted in bytewise order, a failed file named"

# A program that cannot read one file: status 1, the file-name cell alone, a message.
cat > "$work/failing" <<EOF
#!/bin/sh
[ "\$1" = "-fa b.log" ] || exec "$quillstone" "\$@"
"$quillstone" -h >/dev/null
printf 'READ FAILED\r\r\n\r\n' >&2
printf '="a b.log",\r\n'
exit 1
EOF
chmod +x "$work/failing"
status=0
QUILLSTONE=$work/failing "$collect" "$logs_dir" "$work/failing.csv" 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "status $status with a read failure, not 1"
grep -q 'a b.log' "$work/failing.csv" && fail "the file that could not be read has a row"
[ "$(grep -c . "$work/failing.csv")" -eq 4 ] || fail "not the header and B.log, C.LOG, 表示.log rows"
grep -qx 'collect.sh: a b.log: READ FAILED' "$work/err" || fail "read failure not named: $(cat -v "$work/err")"

# A missing program, an output that cannot be written.
status=0
QUILLSTONE=$work/missing "$collect" "$logs_dir" "$work/none.csv" 2> "$work/err" || status=$?
{ [ "$status" -eq 2 ] && grep -q "cannot find the program: $work/missing" "$work/err"; } ||
  fail "a missing program gives status $status and: $(cat "$work/err")"
status=0
QUILLSTONE=$quillstone "$collect" "$root/examples/logs" "$work/no/such/dir.csv" 2> "$work/err" || status=$?
{ [ "$status" -eq 1 ] && grep -q "cannot write $work/no/such/dir.csv" "$work/err"; } ||
  fail "an unwritable output gives status $status and: $(cat "$work/err")"

# The program beside the script, then on the PATH, when QUILLSTONE is unset.
mkdir "$work/beside" "$work/path"
cp "$collect" "$quillstone" "$work/beside/"
cp "$quillstone" "$work/path/"
(unset QUILLSTONE; "$work/beside/collect.sh" "$root/examples/logs" "$work/beside.csv")
(unset QUILLSTONE; PATH=$work/path:$PATH "$collect" "$root/examples/logs" "$work/path.csv")
{ cmp -s "$work/beside.csv" "$work/counts.csv" && cmp -s "$work/path.csv" "$work/counts.csv"; } ||
  fail "the program beside the script or on the PATH gives another CSV"
echo "collect_test: failures named with status 1, program found beside the script and on the PATH"
