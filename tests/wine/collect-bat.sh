# shellcheck shell=bash
# Sourced by the wine checks. collect_bat_check BAT_FOLDER LINUX_QUILLSTONE [EXE]
# runs BAT_FOLDER/collect.bat under wine's cmd from another folder, over logs with a
# Japanese name, a name with a space and a file the program cannot read (a link to
# /proc/self/mem, whose reads fail), with QUILLSTONE set to EXE's path relative to that other
# folder, or unset. The CSV must be byte for byte what collect.sh writes over the same logs with the
# Linux program, less the failed file, its file names in Shift_JIS; the failed file must
# be named with the program's message, and the status must be 1. Needs $root, the
# source tree.
collect_bat_check() {
  local bat_folder=$1 linux=$2 t status=0
  : "${root:?}"
  t=$(mktemp -d)
  mkdir "$t/logs" "$t/run"
  printf 'ERROR ID=A001\r\nWARN\r\n' > "$t/logs/表示.log"
  printf 'WARN ID=B002\r\n' > "$t/logs/a b.log"
  printf 'ERROR ERROR\r\n' > "$t/logs/B.log"
  printf 'WARN\r\n' > "$t/logs/C.LOG"
  printf 'ERROR ID=\x83\x5c01\r\n' > "$t/logs/ソフト.log"  # a value ソ01, whose ソ ends in 0x5C
  QUILLSTONE=$linux "$root/examples/collect.sh" "$t/logs" "$t/linux.csv"
  # The file-name cells from UTF-8 to Shift_JIS; the rest of each row is bytes as read.
  local line
  {
    head -n 1 "$t/linux.csv"
    tail -n +2 "$t/linux.csv" | while IFS= read -r line; do
      printf '%s' "${line%%\",*}" | iconv -f UTF-8 -t CP932
      printf '",%s\n' "${line#*\",}"
    done
  } > "$t/want.csv"
  ln -s /proc/self/mem "$t/logs/mem.log"
  (
    cd "$t/run"
    if [ $# -ge 3 ]; then
      QUILLSTONE=$(realpath --relative-to=. "$3")
      export QUILLSTONE=${QUILLSTONE//\//\\}
    else
      unset QUILLSTONE
    fi
    wine cmd /c "$(winepath -w "$bat_folder/collect.bat")" "$(winepath -w "$t/logs")" \
      "$(winepath -w "$t/windows.csv")"
  ) 2> "$t/err" || status=$?
  local cannot_read
  cannot_read=$(printf '\x83t\x83@\x83C\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1')
  if [ "$status" -ne 1 ]; then
    echo "collect.bat: status $status with a file that cannot be read, not 1 (in $t)" >&2
    return 1
  fi
  if ! cmp -s "$t/want.csv" "$t/windows.csv"; then
    echo "collect.bat: its CSV is not collect.sh's in Shift_JIS (in $t)" >&2
    return 1
  fi
  if [ "$(tr -d '\r' < "$t/err")" != "collect.bat: mem.log: $cannot_read" ]; then
    echo "collect.bat: the failed file is not named with the message: $(cat -v "$t/err")" >&2
    return 1
  fi
  rm -rf "$t"
  echo "collect.bat: Japanese and spaced names counted under wine as by collect.sh, a failed file named"
}
