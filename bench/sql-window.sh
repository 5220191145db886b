#!/bin/sh
# SQL window benchmark: "select * from" a table of one million rows of ten columns (the table of
# bench/fetch.sh) in an SQL window, then its result grid scrolled to the last row and painted,
# against bench/fetch.cpp's plain ODBC loop over the same rows, and beside the record store's
# own fetch (bench/fetch.cpp's record set). Alternates them over several rounds and prints the
# medians of the fetch time, the wall and CPU time (user + system) and the peak memory.
#
# vs-raw-odbc= is the plain loop's time divided by ours (1.0: as fast as the driver alone,
# higher is better); peak-mib= is ours, store-peak-mib= the record store's alone.
#
# Builds a Release tree from a clean clone of the repository in bench/.cache/sql-window and
# starts its own rig there on TOLVANE_RIG_PORT (default 50000), which it stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/sql-window"
rounds=${ROUNDS:-3}
rows=${ROWS:-1000000}
rowset=${ROWSET:-1000}

clean_clone "$cache"
build_driver SqlWindowBench "find_library(ODBC_LIBRARY odbc REQUIRED)
add_executable(sql_window_bench \"$cache/src/bench/sql-window.cpp\")
target_link_libraries(sql_window_bench PRIVATE tolvane_ui_workbench)
add_executable(fetch_bench \"$cache/src/bench/fetch.cpp\")
target_link_libraries(fetch_bench PRIVATE tolvane_data_access \${ODBC_LIBRARY})" \
    sql_window_bench fetch_bench tolvane_cli_shim
b="$cache/build/tolvane"

start_rig
export QT_QPA_PLATFORM=offscreen
"$cache/build/fetch_bench" gen "$rows"

# One run: "<fetch seconds> <wall seconds> <user+system seconds> <peak KiB>".
measure() {
    case "$1" in
    ours) set -- "$cache/build/sql_window_bench" ;;
    raw) set -- "$cache/build/fetch_bench" raw "$rowset" ;;
    store) set -- "$cache/build/fetch_bench" ours "$rowset" ;;
    esac
    /usr/bin/time -f '%e %U %S %M' -o "$cache/time.out" "$@" >"$cache/run.out"
    got=$(sed -n 's/^rows=\([0-9]*\).*/\1/p' "$cache/run.out")
    [ "$got" = "$rows" ] || { echo "sql-window.sh: $* gave $got rows" >&2; exit 1; }
    fetch=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' "$cache/run.out")
    awk -v f="$fetch" '{ printf "%s %s %.2f %s\n", f, $1, $2 + $3, $4 }' "$cache/time.out"
}

: >"$cache/ours.txt"; : >"$cache/raw.txt"; : >"$cache/store.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    if [ $((i % 2)) -eq 0 ]; then
        measure ours >>"$cache/ours.txt"; measure raw >>"$cache/raw.txt"
    else
        measure raw >>"$cache/raw.txt"; measure ours >>"$cache/ours.txt"
    fi
    measure store >>"$cache/store.txt"
    i=$((i + 1))
done
for who in ours raw store; do
    eval "${who}_fetch=\$(cut -d' ' -f1 \"\$cache/\$who.txt\" | median)"
    eval "${who}_wall=\$(cut -d' ' -f2 \"\$cache/\$who.txt\" | median)"
    eval "${who}_cpu=\$(cut -d' ' -f3 \"\$cache/\$who.txt\" | median)"
    eval "${who}_kib=\$(cut -d' ' -f4 \"\$cache/\$who.txt\" | median)"
done
echo "ours:  fetch ${ours_fetch}s wall ${ours_wall}s cpu ${ours_cpu}s peak ${ours_kib} KiB" >&2
echo "raw:   fetch ${raw_fetch}s wall ${raw_wall}s cpu ${raw_cpu}s peak ${raw_kib} KiB" >&2
echo "store: fetch ${store_fetch}s wall ${store_wall}s cpu ${store_cpu}s peak ${store_kib} KiB" >&2
awk -v of="$ours_fetch" -v rf="$raw_fetch" -v oc="$ours_cpu" -v rc="$raw_cpu" \
    -v ow="$ours_wall" -v rw="$raw_wall" -v ok="$ours_kib" -v sk="$store_kib" 'BEGIN {
    printf "RESULT sql-window vs-raw-odbc=%.2f cpu-vs-raw-odbc=%.2f wall-s=%.2f raw-wall-s=%.2f cpu-s=%.2f raw-cpu-s=%.2f peak-mib=%.0f store-peak-mib=%.0f\n",
        rf / of, rc / oc, ow, rw, oc, rc, ok / 1024, sk / 1024 }'
