#!/usr/bin/env bash
# A row for which the file system has no room: the run sees so before the row and writes
# no byte of it; the message, status 1, and the file as it was. On a small tmpfs of its
# own (needs a mount namespace: root, or unshare's user namespace; skipped where neither
# can be had). The file is held open a second time in the same run, which would keep
# any part of the row in the file.
#   tests/e2e/full_disk.sh QUILLSTONE
set -euo pipefail
quillstone=$(realpath "$1")
skip=77
fail() { echo "full_disk: $*" >&2; exit 1; }

if [ "${FULL_DISK_INSIDE:-}" != 1 ]; then
  if unshare --mount --map-root-user true 2>/dev/null; then
    exec env FULL_DISK_INSIDE=1 unshare --mount --map-root-user "$0" "$quillstone"
  fi
  if unshare --mount true 2>/dev/null; then
    exec env FULL_DISK_INSIDE=1 unshare --mount "$0" "$quillstone"
  fi
  echo "full_disk: skipped, no mount namespace to be had"
  exit $skip
fi

work=$(mktemp -d)
trap 'cd / && umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
mkdir disk
if ! mount -t tmpfs -o size=64k tmpfs disk 2>/dev/null; then
  echo "full_disk: skipped, no tmpfs to be mounted"
  exit $skip
fi

"$quillstone" -h ERROR > header.csv 2> banner
message=$(printf '\x8fo\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\r\n\r\nx')
{ cat banner; printf '%s' "${message%x}"; } > failed-run
cp header.csv disk/counts.csv
# The rest of the disk taken, then a header row of some 10,000 bytes, more than the
# slack of the file's last page.
head -c 1000000 /dev/zero > disk/filler 2>/dev/null || true
long=$(printf 'x%.0s' $(seq 10000))
status=0
"$quillstone" -h "$long" >> disk/counts.csv 2> err 3< disk/counts.csv || status=$?
[ "$status" -eq 1 ] || fail "status $status, not 1"
cmp -s disk/counts.csv header.csv || fail "a byte of the row was written: $(head -c 80 disk/counts.csv | cat -v)"
cmp -s err failed-run || fail "standard error is not the banner and the message: $(cat -v err)"
echo "full_disk: status 1, the message, and no byte of the row on a full disk"
