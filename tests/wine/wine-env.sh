# shellcheck shell=bash
# Sourced by the wine checks: a fresh prefix with a Japanese UTF-8 locale, so that
# arguments typed as UTF-8 reach a Windows program as Shift_JIS bytes the way they do on
# Japanese Windows. Removed again when the calling script exits. Fails loudly when wine
# cannot start, and wine_check EXE fails when it cannot run EXE.
command -v wine >/dev/null || { echo "wine: wine is not installed" >&2; exit 1; }
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
wine_cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap wine_cleanup EXIT

wine_start=$(date +%s)
wineserver -p
wineboot -i >/dev/null 2>&1 || { echo "wine: wineboot failed" >&2; exit 1; }

# A run that cannot start the program must fail here, not pass a table of nothing.
wine_check() {
  wine "$1" >/dev/null 2>&1 </dev/null || { echo "wine: wine cannot run $1" >&2; exit 1; }
  echo "wine: ready in $(( $(date +%s) - wine_start )) s"
}
