#!/bin/sh
# Parses a generated XML file of at least 100 MB with our parser, with pugixml and with
# libxml2's xmllint, alternately over several rounds, and prints the medians of wall time, CPU
# time and peak memory of each, then the ratios ours/theirs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cache="$here/.cache"
rounds=${ROUNDS:-5}
mkdir -p "$cache"

need=""
[ -f /usr/include/pugixml.hpp ] || need="$need libpugixml-dev"
command -v xmllint >/dev/null 2>&1 || need="$need libxml2-utils"
[ -x /usr/bin/time ] || need="$need time"
if [ -n "$need" ]; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y $need
fi

# A Release tree of our own, with just the XML library built.
cmake -S "$root" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF \
    -DTOLVANE_SANITIZE=OFF >/dev/null
cmake --build "$cache/build" --target tolvane_xml tolvane_platform -j4 >/dev/null
qt=$(pkg-config --cflags --libs Qt6Core)
g++ -std=c++20 -O2 -fPIC -I"$root" "$here/xml-parse.cpp" \
    "$cache/build/common/src/xml/libtolvane_xml.a" "$cache/build/platform/libtolvane_platform.a" \
    $qt -o "$cache/xml-parse-ours"
g++ -std=c++20 -O2 "$here/xml-parse-pugixml.cpp" -lpugixml -o "$cache/xml-parse-pugixml"

data="$cache/orders.xml"
[ -f "$data" ] || "$cache/xml-parse-ours" gen "$data" 110

# One run: prints "wall-seconds user-seconds system-seconds peak-kilobytes". CPU time (user +
# system) is reported beside wall time: on a shared machine it varies less with the load.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$cache/time.out" "$@" >/dev/null
    cat "$cache/time.out"
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

: >"$cache/ours.txt"; : >"$cache/pugixml.txt"; : >"$cache/libxml2.txt"
i=0
while [ $i -lt "$rounds" ]; do
    measure "$cache/xml-parse-ours" parse "$data" >>"$cache/ours.txt"
    measure "$cache/xml-parse-pugixml" "$data" >>"$cache/pugixml.txt"
    measure xmllint --noout "$data" >>"$cache/libxml2.txt"
    i=$((i + 1))
done

for tool in ours pugixml libxml2; do
    t=$(cut -d' ' -f1 "$cache/$tool.txt" | median)
    u=$(cut -d' ' -f2 "$cache/$tool.txt" | median)
    s=$(cut -d' ' -f3 "$cache/$tool.txt" | median)
    c=$(awk '{ print $2 + $3 }' "$cache/$tool.txt" | median)
    m=$(cut -d' ' -f4 "$cache/$tool.txt" | median)
    eval "${tool}_t=$t ${tool}_c=$c ${tool}_m=$m"
    echo "$tool: time ${t} s, cpu ${c} s (user ${u} s, system ${s} s), peak memory ${m} KB"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
echo "RESULT xml-parse time-vs-pugixml=$(ratio "$ours_t" "$pugixml_t")" \
    "cpu-vs-pugixml=$(ratio "$ours_c" "$pugixml_c")" \
    "memory-vs-pugixml=$(ratio "$ours_m" "$pugixml_m")" \
    "time-vs-libxml2=$(ratio "$ours_t" "$libxml2_t")" \
    "cpu-vs-libxml2=$(ratio "$ours_c" "$libxml2_c")" \
    "memory-vs-libxml2=$(ratio "$ours_m" "$libxml2_m")"
