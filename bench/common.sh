# Sourced by the benchmark scripts (which set $here to the bench folder first): the clean clone
# each one builds from, medians, and the set-up and measured run of the import benchmarks.

# clean_clone <folder>: makes <folder>/src a clean clone of this repository's HEAD, so that a
# benchmark measures what is committed and builds it in Release, apart from the working tree.
clean_clone() {
    repo=$(cd "$here/.." && git rev-parse --show-toplevel)
    mkdir -p "$1"
    if [ -d "$1/src/.git" ]; then
        git -C "$1/src" fetch --quiet "$repo" HEAD
        git -C "$1/src" reset --quiet --hard FETCH_HEAD
    else
        rm -rf "$1/src"
        git clone --quiet "$repo" "$1/src"
    fi
}

# median: the median of the numbers on standard input, one a line (the mean of the middle two
# for an even count).
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# build_driver <project name> <CMake lines> <target...>: builds the named targets in Release in
# $cache/build, from a project of its own around the clean clone in $cache/src, so a driver
# links a library with everything it needs; the lines add the driver's executables.
build_driver() {
    name=$1 lines=$2
    shift 2
    mkdir -p "$cache/project"
    cat >"$cache/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project($name LANGUAGES C CXX)
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
set(CMAKE_CXX_STANDARD 20)
add_subdirectory("$cache/src" tolvane)
$lines
CMAKE
    cmake -S "$cache/project" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTOLVANE_SANITIZE=OFF >/dev/null
    cmake --build "$cache/build" --target "$@" -j3 >/dev/null
}

# start_rig: starts the database rig of the build in $b, stopped again when the script exits,
# and takes its environment (TOLVANE_RIG_PORT chooses its port).
start_rig() {
    "$cache/src/tests/rig/postgres.sh" start "$b" >/dev/null
    trap '"$cache/src/tests/rig/postgres.sh" stop "$b" >/dev/null 2>&1 || true' EXIT
    eval "$("$cache/src/tests/rig/postgres.sh" env "$b")"
}

# import_setup <NAME column type>: the import benchmarks' set-up, once tolvane2 and the rig's
# shim are built in $b. Builds the driver that generates the data and counts and empties the
# table (bench/import.cpp, linking the rig's CLI library, which the program loads too), starts
# the database rig (stopped again when the script exits), generates $rows order lines into
# $cache/orders.xml and writes $cache/import.xif, the saved session that imports them.
import_setup() {
    c++ -std=c++20 -O2 -fPIC $(pkg-config --cflags Qt6Core odbc) "$cache/src/bench/import.cpp" \
        $(pkg-config --libs Qt6Core) "$b/tests/rig/libtolvane_cli_shim.so" \
        -Wl,-rpath,"$b/tests/rig" -o "$cache/import"
    start_rig
    "$cache/import" gen "$rows" "$cache/orders.xml" "$1"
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
DestFields=ID*INTEGER**|QTY*INTEGER**|PRICE_CENTS*INTEGER**|NAME*$1**|ORDERED*DATE*yyyy-mm-dd*
ErrorsToAllow=0
SESSION
}

# import_measure <command...>: empties the table, runs the command once and prints
# "<wall seconds> <user+system seconds>"; fails, with the command's errors, unless the table
# then holds every row.
import_measure() {
    "$cache/import" truncate
    /usr/bin/time -f '%e %U %S' -o "$cache/time.out" "$@" >/dev/null 2>"$cache/run.err"
    got=$("$cache/import" count)
    [ "$got" = "$rows" ] || {
        echo "$(basename "$0"): $1 imported $got rows" >&2
        cat "$cache/run.err" >&2
        exit 1
    }
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$cache/time.out"
}
