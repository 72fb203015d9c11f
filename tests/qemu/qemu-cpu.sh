#!/usr/bin/env bash
# Runs PROGRAM under qemu-user as the CPU model CPU, so that the program's code for that
# CPU is what runs:
#   tests/qemu/qemu-cpu.sh CPU PROGRAM [ARGUMENT...]
# Its standard streams and exit status are the program's own, except that the lines in
# which qemu warns of a feature of the model it does not emulate are taken out of
# standard error (they come before anything the program writes). A closed standard
# output stays closed.
cpu=$1
shift
warning="^qemu-x86_64: warning: TCG doesn't support requested feature: "
if [ -e /proc/self/fd/1 ]; then
  exec 3>&1
  qemu-x86_64 -cpu "$cpu" "$@" 2>&1 1>&3 3>&- | LC_ALL=C sed "/$warning/d" >&2
else
  qemu-x86_64 -cpu "$cpu" "$@" 2>&1 >&- | LC_ALL=C sed "/$warning/d" >&2
fi
exit "${PIPESTATUS[0]}"
