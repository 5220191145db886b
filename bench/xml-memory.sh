#!/bin/sh
# Memory of large XML files: reads generated files of 100 MB and 1 GB the way an import does
# (the document cache parses the file, the XML reader walks every record and every value is
# taken; bench/xml-memory.cpp) and prints, for each file, the peak resident memory over the
# file's size with the wall and CPU time (user + system) of the run. Three shapes: "small"
# records of small elements with attributes (like the bundled example's orders), "kb" records
# of about 1 KB, and "huge", one record whose attribute is the whole file. The targets are a
# peak of at most 2x the file for small and kb and 3x for huge; the RESULT line gives the ratio
# of each shape at each size (small-1g= is the 1 GB file of small records) and exits 1 when a
# target is missed.
#
# One run per file: a run of the 1 GB file of small records takes minutes and gigabytes, and the
# peak of one run does not vary with the machine's load as times do. SIZES (default "100 1024",
# in MB) chooses the sizes. A 1 GB file is generated when needed and removed after its run;
# the 100 MB files stay in the cache.
#
# Builds a Release driver from a clean clone of the repository in bench/.cache/xml-memory.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/xml-memory"
sizes=${SIZES:-100 1024}

clean_clone "$cache"
build_driver XmlMemoryBench "add_executable(xml_memory \"$cache/src/bench/xml-memory.cpp\")
target_link_libraries(xml_memory PRIVATE tolvane_core_read)" xml_memory
driver="$cache/build/xml_memory"

result="RESULT xml-memory"
missed=0
for size in $sizes; do
    for shape in small kb huge; do
        data="$cache/$shape-$size.xml"
        [ -f "$data" ] || "$driver" gen "$shape" "$data" "$size"
        /usr/bin/time -f '%e %U %S %M' -o "$cache/time.out" \
            "$driver" read "$data" '<orders>|<order>' >/dev/null
        bytes=$(stat -c %s "$data")
        read -r wall user system peak <"$cache/time.out"
        ratio=$(awk -v p="$peak" -v b="$bytes" 'BEGIN { printf "%.2f", p * 1024 / b }')
        cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
        echo "$shape $size MB: peak ${peak} KB (${ratio}x the file), wall ${wall}s, cpu ${cpu}s" >&2
        target=2
        [ "$shape" = huge ] && target=3
        awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r > t) }' && missed=1
        [ "$size" -ge 1024 ] && rm -f "$data"
        name=$shape-$size
        [ "$size" = 1024 ] && name=$shape-1g
        result="$result $name=$ratio $name-wall-s=$wall $name-cpu-s=$cpu"
    done
done
echo "$result"
exit "$missed"
