#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer and UndefinedBehaviorSanitizer, starts the test
# rigs, runs every test with CTest and stops the rigs again, also when tests fail.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_TEST_BUILD:-$top/build-sanitize}
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON
cmake --build "$build"

rigs=()
stop_rigs() {
    for rig in "${rigs[@]}"; do "$rig" stop "$build" || true; done
}
trap stop_rigs EXIT
for rig in "$top"/tests/rig/*.sh; do
    [ -x "$rig" ] || continue
    "$rig" start "$build"
    rigs+=("$rig")
    eval "$("$rig" env "$build")"
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
