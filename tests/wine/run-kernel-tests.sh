#!/usr/bin/env bash
# Runs the kernel tests of the Windows build (the windows-tests preset) under wine: every
# kernel the CPU runs against its scalar twin, as MinGW-w64 compiled it. A kernel whose
# instructions the CPU lacks is skipped, and the run says which. Fails loudly when wine
# cannot start.
#   tests/wine/run-kernel-tests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/windows-tests}")

# shellcheck source=tests/wine/wine-env.sh
. "$root/tests/wine/wine-env.sh"

exe=$build/tests/windows/search_kernel_test.exe
[ -f "$exe" ] || { echo "run-kernel-tests: $exe is missing" >&2; exit 1; }
wine_check "$exe"
# The summary names each skipped kernel test and why.
wine "$exe" --gtest_brief=1 2>&1 | tr -d '\r'
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "run-kernel-tests: the kernel tests failed under wine" >&2; exit 1; }
echo "run-kernel-tests: the kernel tests passed under wine"
