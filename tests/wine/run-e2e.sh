#!/usr/bin/env bash
# Runs the end-to-end table against quillstone.exe under wine, in a fresh prefix with a
# Japanese UTF-8 locale, so that arguments typed as UTF-8 reach the program as Shift_JIS
# bytes the way they do on Japanese Windows. Fails loudly when wine cannot start.
# With the Linux executable as a third argument it also runs examples/collect.bat under
# wine's cmd and checks that its CSV is byte for byte the one examples/collect.sh makes.
#   tests/wine/run-e2e.sh [quillstone.exe] [e2e_test] [quillstone]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build/windows/quillstone.exe}")
runner=$(realpath "${2:-$root/build/default/tests/e2e_test}")
linux=${3:+$(realpath "$3")}

command -v wine >/dev/null || { echo "run-e2e: wine is not installed" >&2; exit 1; }
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT

start=$(date +%s)
wineserver -p
wineboot -i >/dev/null 2>&1 || { echo "run-e2e: wineboot failed" >&2; exit 1; }
# A run that cannot start the program must fail here, not pass a table of nothing.
wine "$exe" >/dev/null 2>&1 </dev/null || { echo "run-e2e: wine cannot run $exe" >&2; exit 1; }
echo "run-e2e: wine ready in $(( $(date +%s) - start )) s"

cd "$root/tests/e2e/fixtures"
"$runner" --utf8-arguments wine "$exe"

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
fi
