#!/bin/sh
# Object tree benchmark: a schema of 10,000 tables and 1,000 views on the database rig. Ours
# shows the window with its empty tree, as the workbench is up before the user logs on, then
# logs on, binds the object tree, picks the schema and runs until the tree has painted with its
# tables and views open; the peer asks the driver alone the same catalog questions (the
# schema's tables, then its views) after its own connect. Alternates the two over several
# rounds and prints the medians of the time from logon to names, ours' time to the first paint,
# the wall and CPU time (user + system) of each process, and ours' longest catalog read in the
# window's thread (the longest time the window answers no input).
#
# The figures are raw/ours: vs-raw-odbc= is the peer's time to names divided by ours, so 1.0
# means as fast as the driver alone and higher is better; the summary on stderr gives the wall
# and CPU ratios the same way round.
#
# Builds a Release tree from a clean clone of the repository in bench/.cache/tree and starts
# its own rig there on TOLVANE_RIG_PORT (default 50000), which it stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/tree"
rounds=${ROUNDS:-11}
tables=${TABLES:-10000}
views=${VIEWS:-1000}

clean_clone "$cache"
build_driver TreeBench "find_library(ODBC_LIBRARY odbc REQUIRED)
add_executable(tree_bench \"$cache/src/bench/tree.cpp\")
target_link_libraries(tree_bench PRIVATE tolvane_ui_workbench \${ODBC_LIBRARY})" \
    tree_bench tolvane_cli_shim
b="$cache/build/tolvane"

start_rig
export QT_QPA_PLATFORM=offscreen
"$cache/build/tree_bench" gen "$tables" "$views"

# One run: "<seconds to names> <first paint ms> <wall seconds> <user+system seconds> <longest
# catalog read in the window's thread, ms>".
measure() {
    /usr/bin/time -f '%e %U %S' -o "$cache/time.out" "$cache/build/tree_bench" "$1" \
        >"$cache/run.out"
    got=$(sed -n 's/.*tables=\([0-9]*\) views=\([0-9]*\).*/\1 \2/p' "$cache/run.out")
    [ "$got" = "$tables $views" ] || { echo "tree.sh: $1 listed $got" >&2; exit 1; }
    names=$(sed -n 's/^seconds=\([0-9.]*\).*/\1/p' "$cache/run.out")
    paint=$(sed -n 's/.*first-paint-ms=\([0-9.]*\).*/\1/p' "$cache/run.out")
    block=$(sed -n 's/.*longest-block-ms=\([0-9.]*\).*/\1/p' "$cache/run.out")
    awk -v n="$names" -v p="$paint" -v b="$block" \
        '{ printf "%s %s %s %.2f %s\n", n, p, $1, $2 + $3, b }' "$cache/time.out"
}

: >"$cache/ours.txt"; : >"$cache/raw.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    if [ $((i % 2)) -eq 0 ]; then
        measure ours >>"$cache/ours.txt"; measure raw >>"$cache/raw.txt"
    else
        measure raw >>"$cache/raw.txt"; measure ours >>"$cache/ours.txt"
    fi
    i=$((i + 1))
done
for who in ours raw; do
    eval "${who}_names=\$(cut -d' ' -f1 \"\$cache/\$who.txt\" | median)"
    eval "${who}_paint=\$(cut -d' ' -f2 \"\$cache/\$who.txt\" | median)"
    eval "${who}_wall=\$(cut -d' ' -f3 \"\$cache/\$who.txt\" | median)"
    eval "${who}_cpu=\$(cut -d' ' -f4 \"\$cache/\$who.txt\" | median)"
    eval "${who}_block=\$(cut -d' ' -f5 \"\$cache/\$who.txt\" | median)"
done
echo "ours: names ${ours_names}s first paint ${ours_paint} ms wall ${ours_wall}s cpu ${ours_cpu}s longest block ${ours_block} ms" >&2
echo "raw:  names ${raw_names}s wall ${raw_wall}s cpu ${raw_cpu}s" >&2
awk -v ow="$ours_wall" -v rw="$raw_wall" -v oc="$ours_cpu" -v rc="$raw_cpu" 'BEGIN {
    printf "raw/ours: wall %.2f cpu %.2f\n", rw / ow, rc / oc }' >&2
awk -v on="$ours_names" -v rn="$raw_names" -v op="$ours_paint" -v ow="$ours_wall" \
    -v rw="$raw_wall" -v oc="$ours_cpu" -v rc="$raw_cpu" 'BEGIN {
    printf "RESULT tree vs-raw-odbc=%.2f first-paint-ms=%.0f wall-s=%.2f raw-wall-s=%.2f cpu-s=%.2f raw-cpu-s=%.2f\n",
        rn / on, op, ow, rw, oc, rc }'
