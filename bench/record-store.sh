#!/bin/sh
# Record store benchmark: fills a record list with one million records of ten fields, sorts it
# by two fields and filters it. Builds a Release tree of the data layer from a clean clone of
# the repository in bench/.cache/, runs the driver in several rounds and reports medians.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/record-store"
rounds=${ROUNDS:-3}
records=${RECORDS:-1000000}

clean_clone "$cache"
cmake -S "$cache/src" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_TESTS=OFF >/dev/null
cmake --build "$cache/build" --target tolvane_data_memory tolvane_platform -j4 >/dev/null
c++ -std=c++20 -O2 -fPIC -I"$cache/src" $(pkg-config --cflags Qt6Core) \
    "$cache/src/bench/record-store.cpp" \
    "$cache/build/data/memory/libtolvane_data_memory.a" "$cache/build/platform/libtolvane_platform.a" \
    $(pkg-config --libs Qt6Core) -lz -o "$cache/record-store"

: > "$cache/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    LC_ALL=C.UTF-8 "$cache/record-store" "$records" >> "$cache/rounds.txt"
    i=$((i + 1))
done
cat "$cache/rounds.txt" >&2

round_median() {
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$cache/rounds.txt" | median
}
echo "RESULT record-store fill-s=$(round_median fill-s) sort-s=$(round_median sort-s) filter-s=$(round_median filter-s) peak-mib=$(round_median peak-mib)"
