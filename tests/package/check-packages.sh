#!/usr/bin/env bash
# Checks what a user gets: `cmake --install` and the .deb and .tar.gz of the Linux build
# hold exactly the listed files, and the program and quillstone-collect in them run, the
# collector finding the program beside itself and from the PATH; the zip of
# the Windows build is one folder with exactly its files, its exe carries the version
# resource, and under wine the exe and collect.bat run from the unzipped folder.
#   tests/package/check-packages.sh BUILD_DEFAULT BUILD_WINDOWS   (after both cpack runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(realpath "$1")
windows_build=$(realpath "$2")
version=$(sed -n 's/^project(quillstone VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "check-packages: no version in CMakeLists.txt" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-packages: $*" >&2; exit 1; }
app_row='="examples/logs/app.log",2,3,1,2,="A001",="B002",'

# Files only (folders left out), sorted; each package's list against the expected one.
same_files() {  # WHAT EXPECTED_LINES < LISTING
  local what=$1 got want
  got=$(grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
  want=$(LC_ALL=C sort <<< "$2")
  [ "$got" = "$want" ] || fail "$what holds"$'\n'"$got"$'\n'"not"$'\n'"$want"
}
logs=()
for log in "$root"/examples/logs/*.log; do logs+=("examples/logs/${log##*/}"); done
linux_files() {  # PREFIX
  printf '%s\n' "$1bin/quillstone" "$1bin/quillstone-collect" \
    "$1share/doc/quillstone/README.md" "$1share/doc/quillstone/README.ja.md" \
    "$1share/doc/quillstone/changelog.gz" "$1share/doc/quillstone/copyright" \
    "$1share/man/man1/quillstone.1.gz" "$1share/man/ja/man1/quillstone.1.gz" \
    "$1share/man/man1/quillstone-collect.1.gz" "$1share/man/ja/man1/quillstone-collect.1.gz"
  printf "$1share/doc/quillstone/%s\n" "${logs[@]}"
}

# The CSVs the repository's collector writes with the built program: with its OPTIONS,
# and with a Japanese string typed in UTF-8.
QUILLSTONE=$linux_build/quillstone "$root/examples/collect.sh" "$root/examples/logs" "$work/want.csv"
LC_ALL=C.UTF-8 QUILLSTONE=$linux_build/quillstone "$root/examples/collect.sh" "$root/examples/logs" \
  "$work/want-ja.csv" -c ERROR エラー

# The program and quillstone-collect from an unpacked Linux tree, the collector finding
# the program beside itself by its path and by the PATH, QUILLSTONE unset.
check_linux_tree() {  # WHAT TREE
  local doc=$2/share/doc/quillstone
  [ "$(cd "$doc" && "$2/bin/quillstone" -fexamples/logs/app.log -c -lID= -p4 ERROR WARN 2>/dev/null)" = "$app_row"$'\r' ] ||
    fail "$1: bin/quillstone does not count the example log"
  (unset QUILLSTONE; PATH=/usr/bin:/bin "$2/bin/quillstone-collect" "$doc/examples/logs" "$work/$1.csv") ||
    fail "$1: bin/quillstone-collect failed"
  cmp -s "$work/$1.csv" "$work/want.csv" || fail "$1: bin/quillstone-collect wrote another CSV"
  (unset QUILLSTONE; cd "$work" && LC_ALL=C.UTF-8 PATH=$2/bin:/usr/bin:/bin \
    quillstone-collect "$doc/examples/logs" "$1-ja.csv" -c ERROR エラー) ||
    fail "$1: quillstone-collect from the PATH failed"
  cmp -s "$work/$1-ja.csv" "$work/want-ja.csv" ||
    fail "$1: quillstone-collect from the PATH wrote another CSV for -c ERROR エラー"
}

mkdir "$work/install"
cmake --install "$linux_build" --prefix "$work/install" >/dev/null
(cd "$work/install" && find . -type f) | same_files "cmake --install" "$(linux_files "")"
check_linux_tree install "$work/install"

deb=$linux_build/quillstone_${version}_amd64.deb
dpkg-deb -c "$deb" | awk '{ print $6 }' | same_files "$deb" "$(linux_files usr/)"
dpkg-deb -x "$deb" "$work/deb"
check_linux_tree deb "$work/deb/usr"

tgz=$linux_build/quillstone-$version-linux-x86_64.tar.gz
top=quillstone-$version-linux-x86_64
tar -tzf "$tgz" | same_files "$tgz" "$(linux_files "$top/")"
tar -xzf "$tgz" -C "$work"
check_linux_tree tgz "$work/$top"
echo "check-packages: cmake --install, the .deb and the .tar.gz hold and run what they should"

zip=$windows_build/quillstone-$version-win64.zip
top=quillstone-$version-win64
unzip -Z1 "$zip" | same_files "$zip" "$(printf "$top/%s\n" quillstone.exe collect.bat README.md \
  README.ja.md "${logs[@]}")"
unzip -q "$zip" -d "$work"
folder=$work/$top
resource=$(x86_64-w64-mingw32-windres -i "$folder/quillstone.exe" -O rc)
for value in '"ProductName", "Quillstone"' "\"ProductVersion\", \"$version\"" \
  "\"FileVersion\", \"$version\"" '"FileDescription", "Quillstone: '; do
  grep -qF "VALUE $value" <<< "$resource" || fail "the exe's version resource lacks $value"
done
echo "check-packages: the zip holds one folder with the exe, collect.bat, the READMEs and the logs"

# shellcheck source=tests/wine/wine-env.sh
. "$root/tests/wine/wine-env.sh"
# shellcheck source=tests/wine/collect-bat.sh
. "$root/tests/wine/collect-bat.sh"
trap 'wine_cleanup; rm -rf "$work"' EXIT
wine_check "$folder/quillstone.exe"
row=$(cd "$folder" && wine quillstone.exe -fexamples\\logs\\app.log -c -lID= -p4 ERROR WARN 2>/dev/null)
[ "$row" = "${app_row//\//\\}"$'\r' ] || fail "the unzipped exe under wine writes $row"
# collect.bat from the unzipped folder, QUILLSTONE unset: it finds the exe beside itself.
collect_bat_check "$folder" "$work/install/bin/quillstone"
echo "check-packages: the exe and collect.bat run from the unzipped folder under wine"
