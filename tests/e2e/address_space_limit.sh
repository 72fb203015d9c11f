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
# standard error in err, the status printed.
limited() {
  local limit=$1
  shift
  local status=0
  (
    ulimit -v "$limit"
    exec "$@" "$quillstone" "${arguments[@]}" > out 2> err
  ) || status=$?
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

# 1 MiB less than one thread needs: the count's buffers cannot be had.
printf '\x83t\x83@\x83C\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\r\n\r\n' > message
status=$(limited $((one_thread - 1024)))
[ "$status" -eq 1 ] || fail "too little for one thread: status $status, not 1: $(cat -v err)"
printf '="big.log",\r\n' | cmp -s out - || fail "too little for one thread: the row is $(cat -v out)"
tail -c "$(wc -c < message)" err | cmp -s - message ||
  fail "too little for one thread: standard error does not end in the message: $(cat -v err)"

echo "address_space_limit: one thread needs ${one_thread} KiB; 1 MiB more gives the row, 1 MiB less the message and status 1"
