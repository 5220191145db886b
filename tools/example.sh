#!/usr/bin/env bash
# Imports the bundled example into the test database, the way a scheduled task replays a saved
# session: installs what the build and the rig need, builds tolvane2 and the rig's CLI library,
# starts the database rig, creates the table, runs examples/orders.xif with each load type
# (Append, Replace, Update, Upsert) and shows the imported rows. The rig is stopped at the end.
#
# The session's logon points at the rig on its default port 50000; with TOLVANE_RIG_PORT set to
# another port, a copy of the session with that port is run instead.
#
# With --keep the rig keeps running afterwards, and the script says how to start the workbench
# against it and which logon values to type.
set -euo pipefail
keep=no
[ "${1:-}" = --keep ] && keep=yes
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_BUILD:-$top/build}
port=${TOLVANE_RIG_PORT:-50000}
work=$build/example
"$top/tools/install-deps.sh"
# A tree configured before (say the sanitizer tree, TOLVANE_BUILD=build-sanitize) is kept as it is.
# A new one compiles its sources in batches, as CI's g++ tree does (tools/test.sh): a batch reads
# the headers once for 16 sources, and g++ then does better without precompiled headers.
[ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 \
        -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null

# One compile job a core, as many as the free memory holds at about 1.5 GiB a job.
jobs() {
    local available
    available=$(awk '/^MemAvailable:/ { print int($2 / 1572864) }' /proc/meminfo)
    [ "${available:-0}" -ge 1 ] || available=1
    echo $(($(nproc) < available ? $(nproc) : available))
}
# How many source files the targets still have to compile: a batch counts the sources it holds.
files_to_compile() {
    ninja -C "$build" -t commands "$@" | grep -o ' -o [^ ]*\.o -c [^ ]*' |
        while read -r _ object _ source; do
            [ -e "$build/$object" ] && continue
            case $source in
            */unity_*) grep -c '^#include' "$source" || true ;;
            *) echo 1 ;;
            esac
        done | awk '{ files += $1 } END { print files + 0 }'
}
targets=(tolvane2 tolvane_cli_shim)
jobs=$(jobs)
# A source file takes about 3.2 CPU-seconds in this tree, its share of moc, resources and links
# included. Measured: both targets from an empty tree with the compiler cache off
# (CCACHE_DISABLE=1), g++ 12 at RelWithDebInfo in batches of 16, took 2124 CPU-seconds (1799
# user, 325 system) for their 677 source files; the file-by-file build it replaces was reckoned
# at about 7 a file.
# The minutes announced assume the jobs have their cores to themselves; the compiler cache makes
# a file it has seen before almost free.
cpu_tenths_per_file=32
files=$(files_to_compile "${targets[@]}") || true
if [ "$files" -gt 0 ]; then
    echo "== Building tolvane2 and the test database's CLI library in $build: $files files to" \
         "compile with $jobs jobs, roughly" \
         "$(((files * cpu_tenths_per_file / 10 / jobs + 59) / 60)) minutes" \
         "(less for files the compiler cache holds)"
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export TOLVANE_RIG_PORT=$port
"$top/tests/rig/postgres.sh" start "$build"
[ "$keep" = yes ] || trap '"$top/tests/rig/postgres.sh" stop "$build"' EXIT
eval "$("$top/tests/rig/postgres.sh" env "$build")"

tolvane2=$build/app/tolvane2
mkdir -p "$work"
session=$top/examples/orders.xif
# The session file names its XML file relative to its own folder; its copies, in another
# folder, name it by its full path.
source="s|^SourceFile=.*|SourceFile=$top/examples/orders.xml|"
if [ "$port" != 50000 ]; then
    sed -e "s/^Port=50000\$/Port=$port/" -e "$source" "$session" >"$work/orders.xif"
    session=$work/orders.xif
fi
# The SQL script below is named relative to the repository.
cd "$top"

# The table, made through the program's own SQL script run (logon from parameters).
logon=(db2_server="$TOLVANE_RIG_DATABASE" db2_protocol=TCPIP db2_hostname="$TOLVANE_RIG_SERVER"
       db2_port="$port" db2_username="$TOLVANE_RIG_USER" db2_password="$TOLVANE_RIG_PASSWORD")
echo 'DROP TABLE "ORDER_LINES";' >"$work/drop.sql"
"$tolvane2" "${logon[@]}" sql="$work/drop.sql" 2>/dev/null || true # absent on a fresh rig
"$tolvane2" "${logon[@]}" sql=examples/orders.sql logfile="$work/create.log"

# The session itself appends; copies of it replace, update and upsert.
run() {
    rm -f "$work/run.log"
    echo "== $1: tolvane2 session=$2 logfile=$work/run.log"
    "$tolvane2" session="$2" logfile="$work/run.log"
    cat "$work/run.log"
}
run Append "$session"
for loadType in 1:Replace 2:Update 3:Upsert; do
    copy=$work/orders-${loadType#*:}.xif
    sed -e "s/^LoadType=0\$/LoadType=${loadType%%:*}/" -e "$source" "$session" >"$copy"
    run "${loadType#*:}" "$copy"
done

echo "== the imported rows"
# Straight from the server, where ordinary names are kept in lower case (tests/rig/postgres.sh).
PGPASSWORD=$TOLVANE_RIG_PASSWORD psql -h "$TOLVANE_RIG_SERVER" -p "$port" -U "$TOLVANE_RIG_USER" \
    -d "$TOLVANE_RIG_DATABASE" -X -c 'SELECT * FROM ORDER_LINES ORDER BY LINE_ID'

if [ "$keep" = yes ]; then
    cat <<EOF

The test database keeps running on port $port. Start the workbench against it with
    eval "\$(tests/rig/postgres.sh env $build)"; $tolvane2
and log on with these values in its DB2 logon form:
$("$top/tests/rig/postgres.sh" logon "$build")
Stop the database with
    tests/rig/postgres.sh stop $build
EOF
fi
