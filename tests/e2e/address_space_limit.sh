#!/usr/bin/env bash
# An address-space limit (ulimit -v) as batch systems set it. A limit that leaves memory
# for one counting thread and not for two gives the row the run gives without it, on
# fewer threads; a limit that leaves the run too little for one thread's buffers gives
# the message of a file that cannot be read, the file-name cell alone and status 1,
# never an abort. The limits are found here, relative to what one thread needs, so that
# the test holds on any number of CPUs.
#   tests/e2e/address_space_limit.sh QUILLSTONE
set -euo pipefail
quillstone=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "address_space_limit: $*" >&2; exit 1; }

# 16 MiB: cut into ranges for up to 8 threads. With -c and -p a thread's buffers take
# about 2.6 MB, the largest single allocation of a run.
(set +o pipefail; yes 'ERROR ID=A001 WARN 1' | head -c $((16 << 20))) > big.log
arguments=(-fbig.log -c -lID= -p4 ERROR WARN)
"$quillstone" "${arguments[@]}" > want 2> /dev/null
grep -q '^="big.log",[0-9]' want || fail "no row without a limit: $(head -c 80 want | cat -v)"

# limited KIB [taskset -c CPU]: one run under the limit; standard output in out,
# standard error in err, the status printed. prlimit sets the limit (ulimit -v's, in
# bytes) and starts the program at once: a shell under a tight limit fails on its own
# allocations (bash: xmalloc) before it gets that far, now and then.
limited() {
  local limit=$1
  shift
  local status=0
  "$@" prlimit --as=$((limit * 1024)) "$quillstone" "${arguments[@]}" > out 2> err || status=$?
  echo "$status"
}

# The least limit (to 64 KiB) under which the run succeeds on the first CPU it may use.
first_cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
low=1024
high=$((1 << 20))
[ "$(limited "$high" taskset -c "$first_cpu")" -eq 0 ] || fail "no run under 1 GiB"
while [ $((high - low)) -gt 64 ]; do
  middle=$(((low + high) / 2))
  if [ "$(limited "$middle" taskset -c "$first_cpu")" -eq 0 ]; then high=$middle; else low=$middle; fi
done
one_thread=$high

# Room for one thread's buffers and 1 MiB more, not for a second thread's: all CPUs are
# offered, fewer threads count, and the row is the same.
status=$(limited $((one_thread + 1024)))
[ "$status" -eq 0 ] || fail "one thread's room and a little more: status $status: $(cat -v err)"
cmp -s out want || fail "one thread's room and a little more: another row: $(head -c 80 out | cat -v)"

# At a terminal, where the progress line has a thread of its own (in the C locale, which
# maps no locale files): its stack is as small as a counting thread's, so from what one
# thread needs to 10 MiB more, every limit gives the row, not only those too tight for
# the line's thread or wide enough for a thread's default stack beside the count.
for ((limit = one_thread + 512; limit <= one_thread + 10240; limit += 512)); do
  status=0
  LC_ALL=C timeout 60 script -qec "exec prlimit --as=$((limit * 1024)) '$quillstone' ${arguments[*]} > out" \
    /dev/null > terminal || status=$?
  [ "$status" -eq 0 ] || fail "at a terminal, ${limit} KiB: status $status: $(cat -v terminal)"
  cmp -s out want || fail "at a terminal, ${limit} KiB: another row: $(head -c 80 out | cat -v)"
done

# 1 MiB less than one thread needs: the count's buffers cannot be had.
printf '\x83t\x83@\x83C\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\r\n\r\n' > message
status=$(limited $((one_thread - 1024)))
[ "$status" -eq 1 ] || fail "too little for one thread: status $status, not 1: $(cat -v err)"
printf '="big.log",\r\n' | cmp -s out - || fail "too little for one thread: the row is $(cat -v out)"
tail -c "$(wc -c < message)" err | cmp -s - message ||
  fail "too little for one thread: standard error does not end in the message: $(cat -v err)"

# Just above the least limit under which the program loads at all (below it the loader
# fails, status 127): no room even for what the C++ runtime sets aside to throw in when an
# allocation fails, so the run must not get as far as its first failed allocation. Every
# limit from there to 256 KiB more gives the message and status 1, and at most the
# file-name cell; never an abort.
low=1024
high=$one_thread
while [ $((high - low)) -gt 8 ]; do
  middle=$(((low + high) / 2))
  if [ "$(limited "$middle")" -eq 127 ]; then low=$middle; else high=$middle; fi
done
loads=$high
for ((limit = loads; limit <= loads + 256; limit += 8)); do
  status=$(limited "$limit")
  [ "$status" -eq 1 ] || fail "${limit} KiB, just above the least that loads: status $status: $(cat -v err)"
  printf '="big.log",\r\n' | cmp -s out - || printf '\r\n' | cmp -s out - ||
    fail "${limit} KiB, just above the least that loads: the row is $(cat -v out)"
  tail -c "$(wc -c < message)" err | cmp -s - message ||
    fail "${limit} KiB, just above the least that loads: standard error does not end in the message: $(cat -v err)"
done

echo "address_space_limit: one thread needs ${one_thread} KiB; 1 MiB more gives the row, 1 MiB less the message and status 1, as does every limit from ${loads} KiB, the least that loads, to 256 KiB more"
