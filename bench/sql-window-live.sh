#!/bin/sh
# SQL window liveness benchmark: a statement of ten seconds ("pg_sleep(10)" on the rig) runs in
# an SQL window while a timer of 5 ms measures the longest time the window's event loop went
# without serving it (bench/sql-window.cpp's "live"). Repeats it over several rounds and prints the worst block and the median
# statement time; fails when the event loop was ever blocked for more than 100 ms.
#
# Builds a Release tree from a clean clone of the repository in bench/.cache/sql-window-live and
# starts its own rig there on TOLVANE_RIG_PORT (default 50000), which it stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/sql-window-live"
rounds=${ROUNDS:-3}
limit_ms=100

clean_clone "$cache"
build_driver SqlWindowLiveBench "add_executable(sql_window_bench \"$cache/src/bench/sql-window.cpp\")
target_link_libraries(sql_window_bench PRIVATE tolvane_ui_workbench)" \
    sql_window_bench tolvane_cli_shim
b="$cache/build/tolvane"

start_rig
export QT_QPA_PLATFORM=offscreen

: >"$cache/runs.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    "$cache/build/sql_window_bench" live >"$cache/run.out"
    cat "$cache/run.out" >&2
    grep -q 'cell=1$' "$cache/run.out" || { echo "sql-window-live.sh: the statement gave no row" >&2; exit 1; }
    sed -n 's/^statement-s=\([0-9.]*\) max-block-ms=\([0-9]*\).*/\1 \2/p' "$cache/run.out" >>"$cache/runs.txt"
    i=$((i + 1))
done
statement=$(cut -d' ' -f1 "$cache/runs.txt" | median)
worst=$(cut -d' ' -f2 "$cache/runs.txt" | sort -g | tail -n 1)
echo "RESULT sql-window-live max-block-ms=$worst limit-ms=$limit_ms statement-s=$statement"
[ "$worst" -le "$limit_ms" ]
