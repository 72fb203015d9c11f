#!/usr/bin/env bash
# Runs the end-to-end table against quillstone.exe under wine, in a fresh prefix with a
# Japanese UTF-8 locale, so that arguments typed as UTF-8 reach the program as Shift_JIS
# bytes the way they do on Japanese Windows; then rows that fail at a file-size limit,
# through wine's cmd. Fails loudly when wine cannot start.
# With the Linux executable as a third argument it also runs examples/collect.bat under
# wine's cmd and checks that its CSV is byte for byte the one examples/collect.sh makes,
# over the example logs and over Japanese, spaced, cmd-special and failing names, and
# that a failing log or header run, or an end halfway, cost no more than they should.
#   tests/wine/run-e2e.sh [quillstone.exe] [e2e_test] [quillstone]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build/windows/quillstone.exe}")
runner=$(realpath "${2:-$root/build/default/tests/e2e_test}")
linux=${3:+$(realpath "$3")}

# shellcheck source=tests/wine/wine-env.sh
. "$root/tests/wine/wine-env.sh"
# shellcheck source=tests/wine/collect-bat.sh
. "$root/tests/wine/collect-bat.sh"
wine_check "$exe"

cd "$root/tests/e2e/fixtures"
"$runner" --utf8-arguments wine "$exe"
"$root/tests/e2e/file_size_limit.sh" --wine-cmd "$exe"

if [ -n "$linux" ]; then
  out=$(mktemp -d)
  # A log large enough to be counted on several threads, where the Windows build reads
  # with positioned ReadFile calls: both builds must write the same row.
  make_log=$(dirname "$linux")/make_log
  if [ -x "$make_log" ]; then
    "$make_log" 24 > "$out/big.log"
    for options in "-c -lID= -p4 ERROR WARN" "INFO ERROR ID=A user=u1 :00: dump="; do
      # shellcheck disable=SC2086
      want=$(cd "$out" && "$linux" -fbig.log $options 2>/dev/null)
      # shellcheck disable=SC2086
      got=$(cd "$out" && wine "$exe" -fbig.log $options 2>/dev/null)
      if [ "$got" != "$want" ]; then
        echo "run-e2e: the Windows build counts big.log differently for $options" >&2
        printf '  windows %s\n  linux   %s\n' "$got" "$want" >&2
        exit 1
      fi
    done
    echo "run-e2e: a 24 MiB log counted on threads gives the same rows under wine"
  fi
  QUILLSTONE=$linux "$root/examples/collect.sh" "$root/examples/logs" "$out/linux.csv"
  (cd "$root/examples" && QUILLSTONE=$(winepath -w "$exe") \
     wine cmd /c collect.bat logs "$(winepath -w "$out")\\windows.csv")
  if cmp -s "$out/linux.csv" "$out/windows.csv"; then
    echo "run-e2e: collect.bat under wine wrote the same CSV as collect.sh"
    rm -rf "$out"
  else
    echo "run-e2e: collect.bat and collect.sh wrote different CSV files (in $out)" >&2
    exit 1
  fi
  # The program by a path relative to the folder collect.bat is run from.
  collect_bat_check "$root/examples" "$linux" "$exe"
  collect_bat_keeps_check "$root/examples" "$exe"
fi
