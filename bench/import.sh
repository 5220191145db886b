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
import_setup "$name_type"

: >"$cache/ours.txt"; : >"$cache/raw.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    import_measure "$b/app/tolvane2" db2_server="$TOLVANE_RIG_DATABASE" db2_protocol=TCPIP \
        db2_hostname="$TOLVANE_RIG_SERVER" db2_port="$TOLVANE_RIG_PORT" \
        db2_username="$TOLVANE_RIG_USER" db2_password="$TOLVANE_RIG_PASSWORD" db2_unicode=true \
        session="$cache/import.xif" logfile="$cache/import.log" >>"$cache/ours.txt"
    import_measure "$cache/import" raw "$rows" >>"$cache/raw.txt"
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
