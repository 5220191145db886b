#!/bin/sh
# Parses a generated XML file of at least 100 MB with our parser, with pugixml and with
# libxml2's xmllint, alternately over several rounds, and prints the medians of wall time, CPU
# time and peak memory of each, then the ratios ours/theirs.
#
# Huge pages decide much of a parse's time (a 100 MB tree misses the TLB all over), and whether
# a program gets them depends on the machine: with transparent huge pages set to "madvise" only
# memory that asks for them gets them. Our node and text blocks ask (madvise), the others'
# malloc does not, so on such a machine they are measured with small pages and we with huge
# ones, which flatters us. Every round therefore runs each tool twice: once plain and once with
# glibc's malloc asking for huge pages too (GLIBC_TUNABLES=glibc.malloc.hugetlb=1; our own
# blocks ask as always). The second condition is what a machine with transparent huge pages
# "always" gives every tool. Both sets of figures are printed, and the RESULT line takes, for
# each ratio, the condition that is worse for us, so it never reads better than a fair run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cache="$here/.cache"
. "$here/common.sh"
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

huge="glibc.malloc.hugetlb=1"
for cond in plain huge; do
    : >"$cache/ours-$cond.txt"; : >"$cache/pugixml-$cond.txt"; : >"$cache/libxml2-$cond.txt"
done
# Runs a command under a condition: "plain" as the environment has it, "huge" with malloc
# asking for huge pages.
under() {
    cond=$1; shift
    if [ "$cond" = huge ]; then
        GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}$huge" measure "$@"
    else
        measure "$@"
    fi
}
# What ran just before matters too: a tool that starts right after xmllint released 1.5 GB of
# small pages spends far more system time getting its huge pages. So the order of the tools
# turns by one each round and the two conditions swap every other round: each tool takes each
# place about equally often.
run() {
    case $1 in
    ours) under "$2" "$cache/xml-parse-ours" parse "$data" >>"$cache/ours-$2.txt" ;;
    pugixml) under "$2" "$cache/xml-parse-pugixml" "$data" >>"$cache/pugixml-$2.txt" ;;
    libxml2) under "$2" xmllint --noout "$data" >>"$cache/libxml2-$2.txt" ;;
    esac
}
i=0
while [ $i -lt "$rounds" ]; do
    case $((i % 3)) in
    0) tools="ours pugixml libxml2" ;;
    1) tools="pugixml libxml2 ours" ;;
    *) tools="libxml2 ours pugixml" ;;
    esac
    conds="plain huge"
    [ $((i / 3 % 2)) = 1 ] && conds="huge plain"
    for cond in $conds; do
        for tool in $tools; do
            run $tool $cond
        done
    done
    i=$((i + 1))
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
worse() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }
echo "rounds: $rounds"
for cond in plain huge; do
    echo "condition $cond:"
    for tool in ours pugixml libxml2; do
        f="$cache/$tool-$cond.txt"
        t=$(cut -d' ' -f1 "$f" | median)
        u=$(cut -d' ' -f2 "$f" | median)
        s=$(cut -d' ' -f3 "$f" | median)
        c=$(awk '{ print $2 + $3 }' "$f" | median)
        m=$(cut -d' ' -f4 "$f" | median)
        eval "${tool}_t=$t ${tool}_c=$c ${tool}_m=$m"
        echo "  $tool: time ${t} s, cpu ${c} s (user ${u} s, system ${s} s), peak memory ${m} KB"
    done
    for key in t c m; do
        for other in pugixml libxml2; do
            eval "r=\$(ratio \"\$ours_$key\" \"\$${other}_$key\")"
            eval "prev=\${worst_${key}_${other}:-0}"
            eval "worst_${key}_${other}=\$(worse \"\$prev\" \"\$r\")"
            eval "${cond}_${key}_${other}=\$r"
        done
    done
    eval "echo \"  ratios: time-vs-pugixml=\$${cond}_t_pugixml cpu-vs-pugixml=\$${cond}_c_pugixml\"" \
        "\"memory-vs-pugixml=\$${cond}_m_pugixml time-vs-libxml2=\$${cond}_t_libxml2\"" \
        "\"cpu-vs-libxml2=\$${cond}_c_libxml2 memory-vs-libxml2=\$${cond}_m_libxml2\""
done
echo "RESULT xml-parse time-vs-pugixml=$worst_t_pugixml cpu-vs-pugixml=$worst_c_pugixml" \
    "memory-vs-pugixml=$worst_m_pugixml time-vs-libxml2=$worst_t_libxml2" \
    "cpu-vs-libxml2=$worst_c_libxml2 memory-vs-libxml2=$worst_m_libxml2"
