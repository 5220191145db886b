#!/usr/bin/env bash
# Builds the test suite and the fuzz targets once, with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (the libraries also carry the fuzzers' coverage instrumentation),
# builds the program with g++ with warnings as errors, starts the test rigs, runs every test and
# every saved fuzz corpus with CTest and stops the rigs again, also when tests fail. Each step
# says its name when it starts and its wall and CPU time when it ends. Arguments go to both
# CTest runs (say -R <regex> -j 4).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_TEST_BUILD:-$top/build-sanitize}
gccbuild=${TOLVANE_GCC_BUILD:-$top/build-gcc}

steps=()
timesfile=$(mktemp)
# Sets cpu to the seconds of CPU that the script's finished child processes used so far. times
# runs in this shell: in a subshell it would count the subshell's children only.
read_cpu() {
    times >"$timesfile"
    cpu=$(awk 'NR == 2 { split($0, t, /[ms]+/); print int(t[1] * 60 + t[2] + t[3] * 60 + t[4]) }' \
        "$timesfile")
}
# step <name> <command> ...: runs one step between its name and its times; CPU time is what the
# step's processes used (user + system). The command runs as the left side of ||, where set -e
# does not act: a command of several parts chains them.
step() {
    local name=$1 start=$SECONDS startcpu status=0
    shift
    echo "== $name"
    read_cpu
    startcpu=$cpu
    "$@" || status=$?
    read_cpu
    steps+=("$(printf '%-26s %6d s wall %7d s CPU' "$name:" $((SECONDS - start)) \
        $((cpu - startcpu)))")
    echo "== ${steps[-1]}"
    return "$status"
}
summary() {
    rm -f "$timesfile"
    echo "== Steps"
    printf '%s\n' "${steps[@]}"
}
trap summary EXIT

step "Dependencies" "$top/tools/install-deps.sh"

# Both trees compile a target's sources in batches (unity builds): most of a file's compile time
# goes into the headers and the templates they instantiate, which a batch handles once. A build
# on two cores with an empty compiler cache stays well within CI's time this way.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)

# clang finds other faults than gcc, and only clang builds the libFuzzer binaries: one clang tree
# runs the tests and the corpora, and CI fails when a fuzz target stops building. Line tables are
# all the debug information the sanitizers' reports need, and a fraction of the full one to
# write and link. lld links the sanitizer binaries in a third of the time of the default linker.
sanitizer_build() {
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
        "${unity[@]}" -DTOLVANE_SANITIZE=ON -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=ON &&
        cmake --build "$build"
}
step "Sanitizer build (clang)" sanitizer_build

# The program as users build it, with gcc: a warning fails CI. No optimisation and no debug
# information, as only the compiler's verdict counts here. No precompiled headers either: g++
# reads a target's whole header image for every file, which in batches of 16 costs more than it
# saves, and without it a file that lacks an include of its own fails here.
gcc_build() {
    cmake -S "$top" -B "$gccbuild" -G Ninja -DCMAKE_BUILD_TYPE= \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
        "${unity[@]}" -DTOLVANE_WERROR=ON -DTOLVANE_TESTS=OFF &&
        cmake --build "$gccbuild"
}
step "Program build (g++)" gcc_build

rigs=()
stop_rigs() {
    for rig in "${rigs[@]}"; do "$rig" stop "$build" || true; done
    summary
}
trap stop_rigs EXIT
start_rigs() {
    local rig
    for rig in "$top"/tests/rig/*.sh; do
        [ -x "$rig" ] || continue
        "$rig" start "$build" || return
        rigs+=("$rig")
        eval "$("$rig" env "$build")" || return
    done
}
step "Test rigs" start_rigs

# An undefined-behaviour report ends the process and fails its test; halt_on_error comes last so
# that options set by the caller cannot turn that off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=print_stacktrace=1:${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1
status=0
step "Tests" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE fuzz_corpus "$@" ||
    status=$?
step "Fuzz corpora" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L fuzz_corpus \
    "$@" || status=$?
exit "$status"
