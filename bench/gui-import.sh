#!/bin/sh
# The import of bench/import.sh (50,000 order lines into a table of the database rig) run
# through the workbench's run page, offscreen, against the same session replayed from the
# command line: alternating rounds, one run each, both as whole processes (start-up, logon,
# run). Prints the medians of wall time and CPU time (user + system) of each and the ratio
# cmdline/gui of the wall times: 1 means the window costs the run nothing.
#
# Builds a Release tree of tolvane2, the run-page driver and the rig's shim from a clean clone
# of the repository in bench/.cache/gui-import, and starts its own rig there on
# TOLVANE_RIG_PORT (default 50000), which it stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/gui-import"
rounds=${ROUNDS:-3}
rows=${ROWS:-50000}

clean_clone "$cache"
# The driver links the workbench's libraries: a small project around the clone builds it.
build_driver GuiImportBench "add_executable(gui_import \"$cache/src/bench/gui-import.cpp\")
target_link_libraries(gui_import PRIVATE tolvane_ui_workbench)" \
    tolvane2 tolvane_cli_shim gui_import
b="$cache/build/tolvane"
c++ -std=c++20 -O2 -fPIC $(pkg-config --cflags Qt6Core odbc) "$cache/src/bench/import.cpp" \
    $(pkg-config --libs Qt6Core) "$b/tests/rig/libtolvane_cli_shim.so" \
    -Wl,-rpath,"$b/tests/rig" -o "$cache/import"

"$cache/src/tests/rig/postgres.sh" start "$b" >/dev/null
trap '"$cache/src/tests/rig/postgres.sh" stop "$b" >/dev/null 2>&1 || true' EXIT
eval "$("$cache/src/tests/rig/postgres.sh" env "$b")"
"$cache/import" gen "$rows" "$cache/orders.xml" "VARCHAR(40)"

cat >"$cache/import.xif" <<SESSION
[Load]
ConvertType=XmlToTable
SourceType=Xml
DestType=Table
SourceFile=$cache/orders.xml
DataItem=<orders>|<line>
DestSchema=
DestTable=BENCH_IMPORT
LoadType=0
DestFields=ID*INTEGER**|QTY*INTEGER**|PRICE_CENTS*INTEGER**|NAME*VARCHAR(40)**|ORDERED*DATE*yyyy-mm-dd*
ErrorsToAllow=0
SESSION

# One run: "<wall seconds> <user+system seconds>"; the table holds every row afterwards.
measure() {
    "$cache/import" truncate
    /usr/bin/time -f '%e %U %S' -o "$cache/time.out" "$@" >/dev/null 2>"$cache/run.err"
    got=$("$cache/import" count)
    [ "$got" = "$rows" ] || { echo "gui-import.sh: $1 imported $got rows" >&2; cat "$cache/run.err" >&2; exit 1; }
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$cache/time.out"
}

: >"$cache/gui.txt"; : >"$cache/cmdline.txt"
set -- db2_server="$TOLVANE_RIG_DATABASE" db2_protocol=TCPIP db2_hostname="$TOLVANE_RIG_SERVER" \
    db2_port="$TOLVANE_RIG_PORT" db2_username="$TOLVANE_RIG_USER" \
    db2_password="$TOLVANE_RIG_PASSWORD" db2_unicode=true
i=0
while [ "$i" -lt "$rounds" ]; do
    measure "$b/app/tolvane2" "$@" session="$cache/import.xif" logfile="$cache/import.log" \
        >>"$cache/cmdline.txt"
    measure "$cache/build/gui_import" "$cache/import.xif" "$@" >>"$cache/gui.txt"
    i=$((i + 1))
done
gui_wall=$(cut -d' ' -f1 "$cache/gui.txt" | median)
gui_cpu=$(cut -d' ' -f2 "$cache/gui.txt" | median)
cmd_wall=$(cut -d' ' -f1 "$cache/cmdline.txt" | median)
cmd_cpu=$(cut -d' ' -f2 "$cache/cmdline.txt" | median)
echo "gui:     wall ${gui_wall}s cpu ${gui_cpu}s" >&2
echo "cmdline: wall ${cmd_wall}s cpu ${cmd_cpu}s" >&2
awk -v rows="$rows" -v gw="$gui_wall" -v cw="$cmd_wall" -v gc="$gui_cpu" -v cc="$cmd_cpu" \
    'BEGIN { printf "RESULT gui-import rows-per-s=%d vs-cmdline=%.2f cpu-vs-cmdline=%.2f\n",
        rows / gw, cw / gw, cc / gc }'
