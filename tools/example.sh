#!/usr/bin/env bash
# Builds tolvane2 and runs it once from the command line.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_BUILD:-$top/build}
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_TESTS=OFF
cmake --build "$build" --target tolvane2
"$build/app/tolvane2" "$@"
