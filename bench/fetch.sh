#!/bin/sh
# Fetch benchmark: creates a table of one million rows of ten columns (integers, decimals,
# texts, dates, timestamps) on the database rig, then fetches it alternately through the CLI
# record set into the record store and through a plain ODBC loop with bound columns and the same
# rowset size, over several rounds. Prints the medians of wall time, CPU time (user + system)
# and peak memory of each, and the ratios ours/raw. The plain loop runs twice: executing the
# statement directly (the RESULT's peer) and preparing it first, as the record set does; the
# rig's driver keeps a prepared statement's rows in a slower and larger form, which the second
# figure shows apart from the record set's own cost.
#
# Builds a Release tree of the data layer and the rig's shim from a clean clone of the
# repository in bench/.cache/fetch, and starts its own rig there on TOLVANE_RIG_PORT (default
# 50000), which it stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/fetch"
rounds=${ROUNDS:-3}
rows=${ROWS:-1000000}
rowset=${ROWSET:-1000}

clean_clone "$cache"
cmake -S "$cache/src" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_SANITIZE=OFF >/dev/null
cmake --build "$cache/build" --target tolvane_data_access tolvane_cli_shim -j3 >/dev/null
b="$cache/build"
c++ -std=c++20 -O2 -fPIC -I"$cache/src" $(pkg-config --cflags Qt6Core odbc) \
    "$cache/src/bench/fetch.cpp" \
    "$b/data/access/libtolvane_data_access.a" "$b/data/memory/libtolvane_data_memory.a" \
    "$b/platform/libtolvane_platform.a" \
    $(pkg-config --libs Qt6Core odbc) -lz -ldl -o "$cache/fetch"

start_rig
"$cache/fetch" gen "$rows"

# One run: "<fetch seconds> <wall seconds> <user+system seconds> <peak KiB>".
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$cache/time.out" "$cache/fetch" "$1" "$rowset" \
        >"$cache/run.out"
    fetch=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' "$cache/run.out")
    got=$(sed -n 's/^rows=\([0-9]*\).*/\1/p' "$cache/run.out")
    [ "$got" = "$rows" ] || { echo "fetch.sh: $1 fetched $got rows" >&2; exit 1; }
    awk -v f="$fetch" '{ printf "%s %s %.2f %s\n", f, $1, $2 + $3, $4 }' "$cache/time.out"
}

: >"$cache/ours.txt"; : >"$cache/raw.txt"; : >"$cache/raw-prepared.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    measure ours >>"$cache/ours.txt"
    measure raw >>"$cache/raw.txt"
    measure raw-prepared >>"$cache/raw-prepared.txt"
    i=$((i + 1))
done
for who in ours raw raw-prepared; do
    var=$(echo "$who" | tr - _)
    eval "${var}_fetch=\$(cut -d' ' -f1 \"\$cache/\$who.txt\" | median)"
    eval "${var}_wall=\$(cut -d' ' -f2 \"\$cache/\$who.txt\" | median)"
    eval "${var}_cpu=\$(cut -d' ' -f3 \"\$cache/\$who.txt\" | median)"
    eval "${var}_kib=\$(cut -d' ' -f4 \"\$cache/\$who.txt\" | median)"
done
echo "ours: fetch ${ours_fetch}s wall ${ours_wall}s cpu ${ours_cpu}s peak ${ours_kib} KiB" >&2
echo "raw:  fetch ${raw_fetch}s wall ${raw_wall}s cpu ${raw_cpu}s peak ${raw_kib} KiB" >&2
echo "raw prepared: fetch ${raw_prepared_fetch}s wall ${raw_prepared_wall}s cpu ${raw_prepared_cpu}s peak ${raw_prepared_kib} KiB" >&2
awk -v rows="$rows" -v of="$ours_fetch" -v rf="$raw_fetch" -v oc="$ours_cpu" -v rc="$raw_cpu" \
    -v ok="$ours_kib" -v rk="$raw_kib" -v pf="$raw_prepared_fetch" -v pc="$raw_prepared_cpu" \
    -v pk="$raw_prepared_kib" 'BEGIN {
    printf "RESULT fetch rows-per-s=%d vs-raw-odbc=%.2f cpu-vs-raw-odbc=%.2f vs-raw-prepared=%.2f cpu-vs-raw-prepared=%.2f peak-mib=%.0f raw-peak-mib=%.0f raw-prepared-peak-mib=%.0f\n",
        rows / of, rf / of, oc / rc, pf / of, oc / pc, ok / 1024, rk / 1024, pk / 1024 }'
