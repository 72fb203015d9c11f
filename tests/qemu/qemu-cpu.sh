#!/usr/bin/env bash
# Runs PROGRAM under qemu-user as the CPU model CPU, so that the program's code for that
# CPU is what runs:
#   tests/qemu/qemu-cpu.sh CPU PROGRAM [ARGUMENT...]
# qemu warns on standard error of each feature of a model that it does not emulate
# (Haswell's pcid, x2apic, hle, ...). Those features are asked of qemu once, with a run
# of true, and turned off in the model, none of them being one the program asks for; so
# qemu warns of nothing, and the program's standard streams (a terminal included) and its
# exit status are its own, untouched by any filter.
cpu=$1
shift
warning="^qemu-x86_64: warning: TCG doesn't support requested feature: [^ ]*\\.\\([^ .]*\\) \\[bit [0-9]*\\]\$"
model=$cpu
for feature in $(qemu-x86_64 -cpu "$cpu" /bin/true 2>&1 | LC_ALL=C sed -n "s/$warning/\\1/p"); do
  model+=",-$feature"
done
exec qemu-x86_64 -cpu "$model" "$@"
