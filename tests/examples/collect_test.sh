#!/usr/bin/env bash
# Runs examples/collect.sh over the example logs and checks the CSV: one header row, one
# row per log, each data row with the header's cells up to PnNum plus its values, and
# every row byte for byte what a single run writes.
#   tests/examples/collect_test.sh QUILLSTONE
set -euo pipefail
quillstone=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "collect_test: $*" >&2; exit 1; }

QUILLSTONE=$quillstone "$root/examples/collect.sh" "$root/examples/logs" "$work/counts.csv"
options=$(sed -n "s/^OPTIONS='\(.*\)'$/\1/p" "$root/examples/collect.sh")
[ -n "$options" ] || fail "cannot read OPTIONS from collect.sh"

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
  # shellcheck disable=SC2086
  single=$(cd "$root/examples/logs" && "$quillstone" "-f${logs[$i]}" $options 2>/dev/null | sed 's/\r$//')
  [ "$row" = "$single" ] || fail "row for ${logs[$i]} differs from a single run: $row / $single"
  value_count=$(cut -d, -f"$before_values" <<< "$row")
  [ "$(cells "$row")" -eq $(( before_values + value_count )) ] ||
    fail "row for ${logs[$i]} has $(cells "$row") cells, not $before_values and $value_count values"
done
echo "collect_test: ${#logs[@]} data rows line up with the header"
