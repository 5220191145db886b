#!/bin/sh
# The XML page of the import wizard opening a large file (MB, default 100: orders, many records
# under one container), offscreen, against the same file parsed by our XML parser alone in a
# plain loop, the parse every way of opening pays. Alternating rounds, one run each as a whole
# process. Prints the medians: the longest gap of the page's event loop (seen by a 10 ms timer),
# the time until the tree and the preview are filled, CPU time; and the ratios open/parse.
#
# Builds a Release tree of the driver from a clean clone of the repository in
# bench/.cache/xml-page.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/xml-page"
rounds=${ROUNDS:-3}
mb=${MB:-100}

clean_clone "$cache"
# The driver links the workbench's libraries: a small project around the clone builds it.
build_driver XmlPageBench "add_executable(xml_page \"$cache/src/bench/xml-page.cpp\")
target_link_libraries(xml_page PRIVATE tolvane_ui_workbench)" \
    xml_page
driver="$cache/build/xml_page"
[ -f "$cache/orders-$mb.xml" ] || "$driver" gen "$cache/orders-$mb.xml" "$mb"

: >"$cache/open.txt"; : >"$cache/parse.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    "$driver" open "$cache/orders-$mb.xml" >>"$cache/open.txt"
    "$driver" parse "$cache/orders-$mb.xml" >>"$cache/parse.txt"
    i=$((i + 1))
done
stall=$(cut -d' ' -f1 "$cache/open.txt" | median)
open=$(cut -d' ' -f2 "$cache/open.txt" | median)
open_cpu=$(cut -d' ' -f3 "$cache/open.txt" | median)
parse=$(cut -d' ' -f1 "$cache/parse.txt" | median)
parse_cpu=$(cut -d' ' -f2 "$cache/parse.txt" | median)
echo "open:  longest stall ${stall} ms, filled after ${open} ms, cpu ${open_cpu} s" >&2
echo "parse: ${parse} ms, cpu ${parse_cpu} s" >&2
awk -v s="$stall" -v o="$open" -v p="$parse" -v oc="$open_cpu" -v pc="$parse_cpu" \
    'BEGIN { printf "RESULT xml-page longest-stall-ms=%d open-vs-parse=%.2f cpu-vs-parse=%.2f\n",
        s, o / p, oc / pc }'
