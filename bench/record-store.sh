#!/bin/sh
# Record store benchmark: fills a record list with one million records of ten fields, sorts it
# by two fields and filters it. Builds a Release tree of the data layer from a clean clone of
# the repository in bench/.cache/, runs the driver in several rounds and reports medians.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && git rev-parse --show-toplevel)
cache="$here/.cache/record-store"
rounds=${ROUNDS:-3}
records=${RECORDS:-1000000}

mkdir -p "$cache"
if [ -d "$cache/src/.git" ]; then
    git -C "$cache/src" fetch --quiet "$repo" HEAD
    git -C "$cache/src" reset --quiet --hard FETCH_HEAD
else
    rm -rf "$cache/src"
    git clone --quiet "$repo" "$cache/src"
fi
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

median() {
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$cache/rounds.txt" | sort -n |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
echo "RESULT record-store fill-s=$(median fill-s) sort-s=$(median sort-s) filter-s=$(median filter-s) peak-mib=$(median peak-mib)"
