#!/usr/bin/env bash
# Builds tolvane2 and shows that it starts and stops cleanly: its window opens on the offscreen
# platform and closes again once shown. Later this runs an import of the bundled example into
# the test database.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_BUILD:-$top/build}
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_TESTS=OFF
cmake --build "$build" --target tolvane2
QT_QPA_PLATFORM=offscreen TOLVANE_CLOSE_WHEN_SHOWN=1 "$build/app/tolvane2"
echo "tolvane2 started and stopped cleanly"
