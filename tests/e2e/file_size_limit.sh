#!/usr/bin/env bash
# A file-size limit (ulimit -f) reached while the row is written: the run is not killed,
# it says that it cannot write and ends with status 1, and the file is as it was before
# the row, so that the next appended row starts on a line of its own. With > , with >>,
# and with 2>&1, where the message follows the rows already there. On Linux the run sees
# beforehand that the row cannot fit and writes no byte of it: shown with the file open a
# second time in the same run, which would keep any part of the row in the file.
#   tests/e2e/file_size_limit.sh QUILLSTONE
#   tests/e2e/file_size_limit.sh --wine-cmd QUILLSTONE.EXE   (inside a wine prefix)
# With --wine-cmd the runs go through wine's cmd and its redirections, as a Windows user
# has them. Windows has no SIGXFSZ: ignoring it in the shell that starts wine makes the
# limit a failed write, as a full disk is there.
set -euo pipefail
wine_cmd=false
if [ "${1:-}" = --wine-cmd ]; then
  wine_cmd=true
  shift
fi
quillstone=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "file_size_limit: $*" >&2; exit 1; }

# A header row of about 3000 bytes, over a limit of 2 blocks (1 KiB each in bash, 512
# bytes in POSIX mode).
long=$(printf 'x%.0s' $(seq 3000))

# program ARGUMENTS... REDIRECTIONS: one run with cmd's redirection syntax, which is the
# shell's for these.
program() {
  local redirections=$1
  shift
  if $wine_cmd; then
    wine cmd /c "$(winepath -w "$quillstone") $* $redirections"
  else
    eval "\"\$quillstone\" $* $redirections"
  fi
}

# limited HOW: the long header row under the limit into counts.csv, appended (>>),
# truncated (>) or appended with standard error (>> 2>&1), else standard error into err;
# fails unless the status is 1.
limited() {
  local status=0 redirections
  case $1 in
    append) redirections='>> counts.csv 2> err' ;;
    truncate) redirections='> counts.csv 2> err' ;;
    append-both) redirections='>> counts.csv 2>&1' ;;
    append-held-open) redirections='>> counts.csv 2> err 3< counts.csv' ;;
  esac
  (
    if $wine_cmd; then trap '' XFSZ; fi
    ulimit -f 2
    program "$redirections" -h "$long"
  ) || status=$?
  [ "$status" -eq 1 ] || fail "$1: status $status, not 1"
}

program '> header.csv 2> banner' -h ERROR
program '> next-row 2> err' -h WARN
message=$(printf '\x8fo\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\r\n\r\nx')
{ cat banner; printf '%s' "${message%x}"; } > failed-run

cp header.csv counts.csv
limited append
cmp -s counts.csv header.csv || fail ">>: the file is not as it was: $(head -c 80 counts.csv | cat -v)"
cmp -s err failed-run || fail ">>: standard error is not the banner and the message: $(cat -v err)"
program '>> counts.csv 2> err' -h WARN
cat header.csv next-row > want.csv
cmp -s counts.csv want.csv || fail ">>: the next row is not on a line of its own"

cp header.csv counts.csv
limited truncate
[ ! -s counts.csv ] || fail ">: the file is not empty: $(head -c 80 counts.csv | cat -v)"

cp header.csv counts.csv
limited append-both
cat header.csv failed-run > want.csv
cmp -s counts.csv want.csv || fail "2>&1: the message does not follow the cut: $(cat -v counts.csv)"

if ! $wine_cmd; then
  cp header.csv counts.csv
  limited append-held-open
  cmp -s counts.csv header.csv || fail "held open: a byte of the row was written: $(head -c 80 counts.csv | cat -v)"
  cmp -s err failed-run || fail "held open: standard error is not the banner and the message: $(cat -v err)"
fi

echo "file_size_limit: status 1, the message, and the file as it was, with >, >> and 2>&1"
