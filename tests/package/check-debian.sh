#!/usr/bin/env bash
# Checks the .deb as Debian does and the manual pages as man shows them:
#   - lintian reports no error and no warning on the .deb;
#   - the pages of quillstone and quillstone-collect, in both languages, render without a
#     warning from groff (the English ones on an ASCII terminal too), and the rows the
#     examples of quillstone's show are what the program writes;
#   - the pages in the .deb are the ones in the repository, and man finds them in the
#     unpacked package, in English and with LANG=ja_JP.UTF-8 in Japanese.
# With --installed it checks instead that `man quillstone` and `man quillstone-collect`
# show the installed package's pages in both languages (after `apt install` of it).
#   tests/package/check-debian.sh BUILD_DEFAULT [--installed]   (after cpack)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")
installed=${2:-}
version=$(sed -n 's/^project(quillstone VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
deb=$build/quillstone_${version}_amd64.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-debian: $*" >&2; exit 1; }
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
english='quillstone - count strings in a text file'
japanese='quillstone - テキストファイルの中の文字列を数え'
collect_english='quillstone-collect - count every log of a folder into one CSV'
collect_japanese='quillstone-collect - フォルダのすべてのログを quillstone で数えて'

# man with the locale SETTING alone (LANG=... or LC_ALL=...): nothing on standard error,
# and the NAME line is there.
render_once() {  # SETTING NAME_LINE man-arguments...: whether the page shows NAME_LINE
  local setting=$1 name=$2
  shift 2
  env -u LC_ALL -u LC_MESSAGES -u LANGUAGE "$setting" MANWIDTH=80 MANPAGER=cat \
    man --warnings "$@" >"$work/page" 2>"$work/warnings" || fail "$setting man $* fails"
  [ ! -s "$work/warnings" ] || fail "$setting man $* warns:"$'\n'"$(cat "$work/warnings")"
  tr -s " " <"$work/page" | grep -qF "$name"
}
renders() {  # SETTING NAME_LINE man-arguments...
  # Once in CI a page came out without its NAME line and rendered whole when run again:
  # what man wrote is shown, and a second rendering must show the line.
  render_once "$@" && return 0
  echo "check-debian: $1 man ${*:3} showed no line '$2'; it wrote:" >&2
  head -n 12 "$work/page" >&2
  render_once "$@" || fail "$1 man ${*:3} shows no line '$2'"
}
if [ "$installed" = --installed ]; then
  unset MANPATH
  for page in quillstone quillstone-collect; do
    for found in "$(LC_ALL=C.UTF-8 man -w $page):/usr/share/man/man1/$page.1.gz" \
      "$(env -u LC_ALL LANG=ja_JP.UTF-8 man -w $page):/usr/share/man/ja/man1/$page.1.gz"; do
      [ "${found%%:*}" = "${found#*:}" ] || fail "man -w $page gives ${found%%:*}, not ${found#*:}"
    done
  done
  renders LANG=C.UTF-8 "$english" quillstone
  renders LANG=ja_JP.UTF-8 "$japanese" quillstone
  renders LANG=C.UTF-8 "$collect_english" quillstone-collect
  renders LANG=ja_JP.UTF-8 "$collect_japanese" quillstone-collect
  echo "check-debian: man quillstone and man quillstone-collect show the installed pages in English and in Japanese"
  # The installed collector, from the PATH, finds the installed program.
  # (The example logs of the repository: an image may leave /usr/share/doc out.)
  (unset QUILLSTONE; cd "$work" && quillstone-collect "$root/examples/logs" installed.csv) ||
    fail "the installed quillstone-collect fails"
  QUILLSTONE=$build/quillstone "$root/examples/collect.sh" "$root/examples/logs" "$work/want.csv"
  cmp -s "$work/installed.csv" "$work/want.csv" || fail "the installed quillstone-collect writes another CSV"
  echo "check-debian: the installed quillstone-collect counts the example logs"
  exit 0
fi

# lintian's own status is not enough: warnings leave it 0.
lintian "$deb" >"$work/lintian" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian" >&2 || true
if grep -q '^[EW]: ' "$work/lintian"; then fail "lintian reports errors or warnings on $deb"; fi
echo "check-debian: lintian reports no error and no warning"

renders LC_ALL=C.UTF-8 "$english" -l "$root/man/quillstone.1"
renders LC_ALL=C "quillstone - count strings" -l "$root/man/quillstone.1"
renders LC_ALL=ja_JP.UTF-8 "$japanese" -l "$root/man/ja/quillstone.1"
renders LC_ALL=C.UTF-8 "$collect_english" -l "$root/man/quillstone-collect.1"
renders LC_ALL=C "quillstone-collect - count every log" -l "$root/man/quillstone-collect.1"
renders LC_ALL=ja_JP.UTF-8 "$collect_japanese" -l "$root/man/ja/quillstone-collect.1"
echo "check-debian: the manual pages of both programs render without warnings in both languages"

# Every example on either page that shows a row after a `$ quillstone` line writes that
# row, run with the built program inside examples/logs.
for page in "$root/man/quillstone.1" "$root/man/ja/quillstone.1"; do
  examples=0
  while IFS=$'\t' read -r command expected; do
    command=${command#\$ }
    command=${command% | iconv -f CP932 -t UTF-8}
    got=$(cd "$root/examples/logs" && PATH=$build:$PATH && eval "$command" 2>/dev/null |
      iconv -f CP932 -t UTF-8 | tr -d '\r')
    [ "$got" = "$expected" ] || fail "${page#"$root/"}: $command writes $got, not $expected"
    examples=$((examples + 1))
  done < <(sed -e 's/\\-/-/g; s/\\e/\\/g; s/\\(aq/'"'"'/g' "$page" |
    awk '/^="/ && previous ~ /^\$ quillstone / { print previous "\t" $0 } { previous = $0 }')
  [ "$examples" -gt 0 ] || fail "${page#"$root/"}: no example row found"
done
echo "check-debian: every example row on both pages is what the program writes"

# The CSV every page shows for the example logs is what the collector writes over them.
QUILLSTONE=$build/quillstone "$root/examples/collect.sh" "$root/examples/logs" "$work/counts.csv"
collected=$(iconv -f CP932 -t UTF-8 "$work/counts.csv" | tr -d '\r')
for page in quillstone.1 ja/quillstone.1 quillstone-collect.1 ja/quillstone-collect.1; do
  shown=$(sed -e 's/\\-/-/g' "$root/man/$page" |
    awk '/^\$ iconv -f CP932 -t UTF-8 counts.csv$/ { on = 1; next } /^\.EE/ { on = 0 } on')
  [ "$shown" = "$collected" ] || fail "man/$page shows the CSV"$'\n'"$shown"$'\n'"not"$'\n'"$collected"
done
echo "check-debian: the CSV every page shows is what the collector writes"

dpkg-deb -x "$deb" "$work/deb"
man=$work/deb/usr/share/man
for page in quillstone quillstone-collect; do
  zcat "$man/man1/$page.1.gz" | cmp -s - "$root/man/$page.1" ||
    fail "the .deb's English page of $page is not man/$page.1"
  zcat "$man/ja/man1/$page.1.gz" | cmp -s - "$root/man/ja/$page.1" ||
    fail "the .deb's Japanese page of $page is not man/ja/$page.1"
done
# Looked up by name, as `man quillstone` does, in the unpacked package alone.
MANPATH=$man renders LANG=C.UTF-8 "$english" quillstone
MANPATH=$man renders LANG=ja_JP.UTF-8 "$japanese" quillstone
MANPATH=$man renders LANG=C.UTF-8 "$collect_english" quillstone-collect
MANPATH=$man renders LANG=ja_JP.UTF-8 "$collect_japanese" quillstone-collect
echo "check-debian: man finds the .deb's pages of both programs in English and in Japanese"

