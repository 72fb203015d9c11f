# shellcheck shell=bash
# Sourced by the wine checks. Both need $root, the source tree, and a prefix from
# wine-env.sh.
#
# collect_bat_check BAT_FOLDER LINUX_QUILLSTONE [EXE] runs BAT_FOLDER/collect.bat under
# wine's cmd from another folder, over logs with Japanese names, a name with a space,
# names cmd reads as variables or special characters (100%, %OS%, !, ^, &), a name
# outside Shift_JIS and a file the program cannot read (a link to /proc/self/mem, whose
# reads fail), with QUILLSTONE set to EXE's path relative to that other folder, or unset,
# and a CSV there already. The new CSV must be byte for byte what collect.sh writes over
# the same logs with the Linux program, less the failed file; the name outside Shift_JIS
# is shown as ?? by both, and has the same row, which collect.bat sorts by that ?? form
# (its list of names is in the code page). The failed file must be named with the
# program's message, and the status must be 1.
collect_bat_check() {
  local bat_folder=$1 linux=$2 t status=0
  : "${root:?}"
  t=$(mktemp -d)
  mkdir "$t/logs" "$t/run"
  collect_bat_logs "$t/logs"
  printf 'ERROR\r\n' > "$t/logs/한국.log"
  QUILLSTONE=$linux "$root/examples/collect.sh" "$t/logs" "$t/want.csv"
  ln -s /proc/self/mem "$t/logs/mem.log"
  collect_bat_run "$t" "$bat_folder" "${3:-}" || status=$?
  local first
  if ! first=$(collect_bat_verdict "$t" "$status" 2>&1); then
    # Under load, wine's cmd has failed now and then: once it could not start the program
    # for one log (status 9009, as for a program that is not there), once it wrote
    # nothing at all; a second run passed each time. A fault of collect.bat or of the
    # program fails both runs.
    echo "$first; running it again, as wine's cmd fails now and then under load" >&2
    status=0
    collect_bat_run "$t" "$bat_folder" "${3:-}" || status=$?
    collect_bat_verdict "$t" "$status" || return 1
  fi
  echo "collect.bat: every name counted under wine as by collect.sh, ?? for the name outside Shift_JIS, the unreadable one named"
  rm -rf "$t"
}

# collect_bat_verdict DIR STATUS: whether collect.bat's run, which left STATUS, wrote what
# collect_bat_check wants; what it did not, said on standard error.
collect_bat_verdict() {
  local t=$1 status=$2 cannot_read
  cannot_read=$(printf '\x83t\x83@\x83C\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1')
  if [ "$status" -ne 1 ]; then
    echo "collect.bat: status $status with a file that cannot be read, not 1 (in $t)" >&2
    return 1
  elif ! cmp -s <(grep -av '^="??.log"' "$t/want.csv") <(grep -av '^="??.log"' "$t/windows.csv"); then
    echo "collect.bat: its CSV is not collect.sh's (in $t)" >&2
    return 1
  elif [ "$(grep -a '^="??.log"' "$t/want.csv")" != "$(grep -a '^="??.log"' "$t/windows.csv")" ]; then
    echo "collect.bat: the name outside Shift_JIS has not collect.sh's row (in $t)" >&2
    return 1
  elif [ "$(tr -d '\r' < "$t/err")" != "collect.bat: mem.log: $cannot_read" ]; then
    echo "collect.bat: the failed file is not named with the message: $(cat -v "$t/err")" >&2
    return 1
  fi
}

# collect_bat_run DIR BAT_FOLDER [EXE]: collect.bat over DIR/logs from DIR/run into
# DIR/windows.csv, which holds a row already, its errors in DIR/err; its status.
collect_bat_run() {
  local t=$1 bat_folder=$2 exe=${3:-}
  printf 'old\r\n' > "$t/windows.csv"
  (
    cd "$t/run" || exit
    if [ -n "$exe" ]; then
      QUILLSTONE=$(realpath --relative-to=. "$exe")
      export QUILLSTONE=${QUILLSTONE//\//\\}
    else
      unset QUILLSTONE
    fi
    wine cmd /c "$(winepath -w "$bat_folder/collect.bat")" "$(winepath -w "$t/logs")" \
      "$(winepath -w "$t/windows.csv")"
  ) 2> "$t/err"
}

# Logs whose names cmd takes apart unless they stay out of %-expansion, beside Japanese
# ones (ソ ends in 0x5C in Shift_JIS, as does the value ソ01 in ソフト.log).
collect_bat_logs() {  # FOLDER
  local name i=0
  for name in 表示.log ソフト.log 'a b.log' B.log C.LOG '100%.log' '%OS%.log' 'x!.log' \
    'a^b.log' 'a&b.log' 'a b & c!^%TEMP%.log'; do
    i=$((i + 1))
    printf 'ERROR ID=A%03d\r\nWARN\r\n' "$i" > "$1/$name"
  done
  printf 'ERROR ID=\x83\x5c01\r\n' > "$1/ソフト.log"
}

# collect_bat_keeps_check BAT_FOLDER EXE runs BAT_FOLDER/collect.bat with a stand-in for
# EXE (tests/wine/stand_in.cpp, built here) that fails on one log, that ends the cmd
# running collect.bat at one log, and that fails the header run, then with a missing
# folder: the first must make a new CSV of the other rows, status 1, the log named; the
# others must leave the CSV there was as it was, and the header run's failure must be
# named, status 1, and the missing folder too, status 2.
collect_bat_keeps_check() {
  local bat_folder=$1 exe=$2 t status does argument
  : "${root:?}"
  t=$(mktemp -d)
  mkdir "$t/logs"
  collect_bat_logs "$t/logs"
  x86_64-w64-mingw32-g++-posix -O1 -static -o "$t/stand_in.exe" "$root/tests/wine/stand_in.cpp" ||
    { echo "collect.bat: cannot build the stand-in program" >&2; return 1; }
  QUILLSTONE=$exe wine cmd /c "$(winepath -w "$bat_folder/collect.bat")" "$(winepath -w "$t/logs")" \
    "$(winepath -w "$t/all.csv")" 2>/dev/null
  for does in fail:-fB.log kill:-fB.log fail:-h; do
    argument=${does#*:} does=${does%%:*} status=0
    printf 'old\r\n' > "$t/out.csv"
    STAND_IN_PROGRAM=$(winepath -w "$exe") STAND_IN_DOES=$does STAND_IN_ARGUMENT=$argument \
      QUILLSTONE=$(winepath -w "$t/stand_in.exe") \
      wine cmd /c "$(winepath -w "$bat_folder/collect.bat")" "$(winepath -w "$t/logs")" \
      "$(winepath -w "$t/out.csv")" 2> "$t/err" || status=$?
    case $does:$argument in
      fail:-fB.log)
        if [ "$status" -ne 1 ] || ! grep -qxF 'collect.bat: B.log: READ FAILED' <(tr -d '\r' < "$t/err") ||
           ! cmp -s "$t/out.csv" <(grep -av '^="B.log"' "$t/all.csv") || ls "$t"/out.csv.* >/dev/null 2>&1; then
          echo "collect.bat: a log that fails costs more than its row: status $status, $(cat -v "$t/err")" >&2
          return 1
        fi ;;
      kill:*)
        if [ "$(cat "$t/out.csv")" != $'old\r' ]; then
          echo "collect.bat: ended halfway, it changed the CSV there was: $(cat -v "$t/out.csv")" >&2
          return 1
        fi ;;
      fail:-h)
        if [ "$status" -ne 1 ] || [ "$(cat "$t/out.csv")" != $'old\r' ] ||
           ! grep -q 'the header run' "$t/err" || ls "$t"/out.csv.* >/dev/null 2>&1; then
          echo "collect.bat: a failing header run gives status $status, $(cat -v "$t/out.csv"), $(cat -v "$t/err")" >&2
          return 1
        fi ;;
    esac
  done
  status=0
  QUILLSTONE=$exe wine cmd /c "$(winepath -w "$bat_folder/collect.bat")" "$(winepath -w "$t/none")" \
    "$(winepath -w "$t/out.csv")" 2> "$t/err" || status=$?
  if [ "$status" -ne 2 ] || [ "$(cat "$t/out.csv")" != $'old\r' ] || ! grep -q 'is left as it was' "$t/err"; then
    echo "collect.bat: a missing folder gives status $status, $(cat -v "$t/out.csv"), $(cat -v "$t/err")" >&2
    return 1
  fi
  rm -rf "$t"
  echo "collect.bat: a failing log costs its row alone; ended halfway, with a failing header run or a missing folder, the CSV there was stays"
}
