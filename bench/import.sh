#!/bin/sh
# Import benchmark: generates an XML file of 50,000 order lines (attributes and child elements,
# a date each) and imports it into a table of the database rig, alternately with tolvane2 (a
# saved session replayed from the command line: the XML parsed, every value mapped, one
# prepared INSERT per row, a commit every 1000 rows) and with a plain ODBC loop that inserts the
# same rows through the same prepared INSERT with typed parameters and the same commits, through
# the same CLI library. Prints the
# medians of wall time and CPU time (user + system) of each and the ratio raw/ours of the wall
# times: 1 means the import runs as fast as the raw loop.
#
# NAME_TYPE sets the type of the table's NAME column (default VARCHAR(40)); VARCHAR(300) makes it a
# long-text column, whose values the program sends in pieces while the statement runs.
#
# Builds a Release tree of tolvane2 and the rig's shim from a clean clone of the repository in
# bench/.cache/import, and starts its own rig there on TOLVANE_RIG_PORT (default 50000), which it
# stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/import"
rounds=${ROUNDS:-3}
rows=${ROWS:-50000}
name_type=${NAME_TYPE:-VARCHAR(40)}

clean_clone "$cache"
cmake -S "$cache/src" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_SANITIZE=OFF >/dev/null
cmake --build "$cache/build" --target tolvane2 tolvane_cli_shim -j3 >/dev/null
b="$cache/build"
# The driver links the rig's CLI library, which the program loads too.
c++ -std=c++20 -O2 -fPIC $(pkg-config --cflags Qt6Core odbc) "$cache/src/bench/import.cpp" \
    $(pkg-config --libs Qt6Core) "$b/tests/rig/libtolvane_cli_shim.so" \
    -Wl,-rpath,"$b/tests/rig" -o "$cache/import"

"$cache/src/tests/rig/postgres.sh" start "$b" >/dev/null
trap '"$cache/src/tests/rig/postgres.sh" stop "$b" >/dev/null 2>&1 || true' EXIT
eval "$("$cache/src/tests/rig/postgres.sh" env "$b")"
"$cache/import" gen "$rows" "$cache/orders.xml" "$name_type"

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
DestFields=ID*INTEGER**|QTY*INTEGER**|PRICE_CENTS*INTEGER**|NAME*$name_type**|ORDERED*DATE*yyyy-mm-dd*
ErrorsToAllow=0
SESSION

# One run: "<wall seconds> <user+system seconds>"; the table holds every row afterwards.
measure() {
    "$cache/import" truncate
    /usr/bin/time -f '%e %U %S' -o "$cache/time.out" "$@" >/dev/null
    got=$("$cache/import" count)
    [ "$got" = "$rows" ] || { echo "import.sh: $1 imported $got rows" >&2; exit 1; }
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$cache/time.out"
}

: >"$cache/ours.txt"; : >"$cache/raw.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    measure "$b/app/tolvane2" db2_server="$TOLVANE_RIG_DATABASE" db2_protocol=TCPIP \
        db2_hostname="$TOLVANE_RIG_SERVER" db2_port="$TOLVANE_RIG_PORT" \
        db2_username="$TOLVANE_RIG_USER" db2_password="$TOLVANE_RIG_PASSWORD" db2_unicode=true \
        session="$cache/import.xif" logfile="$cache/import.log" >>"$cache/ours.txt"
    measure "$cache/import" raw "$rows" >>"$cache/raw.txt"
    i=$((i + 1))
done
ours_wall=$(cut -d' ' -f1 "$cache/ours.txt" | median)
ours_cpu=$(cut -d' ' -f2 "$cache/ours.txt" | median)
raw_wall=$(cut -d' ' -f1 "$cache/raw.txt" | median)
raw_cpu=$(cut -d' ' -f2 "$cache/raw.txt" | median)
echo "ours: wall ${ours_wall}s cpu ${ours_cpu}s" >&2
echo "raw:  wall ${raw_wall}s cpu ${raw_cpu}s" >&2
awk -v rows="$rows" -v ow="$ours_wall" -v rw="$raw_wall" -v oc="$ours_cpu" -v rc="$raw_cpu" \
    'BEGIN { printf "RESULT import rows-per-s=%d vs-raw-odbc=%.2f cpu-vs-raw-odbc=%.2f\n",
        rows / ow, rw / ow, oc / rc }'
