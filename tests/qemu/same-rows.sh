#!/usr/bin/env bash
# Checks that quillstone writes the same rows under qemu-user, as each CPU model, as it
# does natively, over a generated log large enough for every scan of the engine (the one
# pass, the plain-lines count, the shape scan's long lines) and over its adversarial
# texts:
#   tests/qemu/same-rows.sh QUILLSTONE MAKE_LOG CPU...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quillstone=$(realpath "$1")
make_log=$(realpath "$2")
shift 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
"$make_log" 4 sparse > sparse.log
"$make_log" 4 dense > dense.log
"$make_log" 1 a-lines > a-lines.log
"$make_log" 2 wrap1024 > wrap1024.log
cases=(
  "-fsparse.log ERROR"
  "-fsparse.log -c -lID= -p4 ERROR WARN INFO"
  "-fsparse.log INFO ERROR ID=A user=u1 :00: dump= 777 .123"
  "-fdense.log -c ERROR WARN ms ID=B INFO :00. T15 .000 ERROR]"
  "-fa-lines.log aaaa aaab ab b"
  "-fwrap1024.log -c ERROR WARN INFO ID=B"
  "-fwrap1024.log ERROR WARN INFO ms ID=B T15 .000"
)
failed=0
for cpu in "$@"; do
  for options in "${cases[@]}"; do
    # shellcheck disable=SC2086
    want=$("$quillstone" $options 2>/dev/null)
    # shellcheck disable=SC2086
    got=$("$here/qemu-cpu.sh" "$cpu" "$quillstone" $options 2>/dev/null)
    if [ "$got" != "$want" ]; then
      echo "same-rows: as $cpu the row differs for $options" >&2
      printf '  %s\n  native %s\n' "$got" "$want" >&2
      failed=1
    fi
  done
  echo "same-rows: as $cpu, ${#cases[@]} rows as natively"
done
exit "$failed"
