#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer and UndefinedBehaviorSanitizer (gcc) and the fuzz
# targets with clang in a second build folder, starts the test rigs, runs every test and every
# saved fuzz corpus with CTest and stops the rigs again, also when tests fail. Arguments go to
# both CTest runs (say -R <regex> -j 4).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_TEST_BUILD:-$top/build-sanitize}
fuzzbuild=${TOLVANE_FUZZ_BUILD:-$top/build-fuzz}
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON
cmake --build "$build"
# clang finds other faults than gcc, and only clang builds the libFuzzer binaries: CI fails when
# a fuzz target stops building or a corpus input crashes under clang.
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF
cmake --build "$fuzzbuild" --target fuzz_targets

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

# An undefined-behaviour report ends the process and fails its test; halt_on_error comes last so
# that options set by the caller cannot turn that off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=print_stacktrace=1:${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=$?
ctest --test-dir "$fuzzbuild" --output-on-failure -j "$(nproc)" "$@" || status=$?
exit "$status"
