#!/bin/sh
# Grid benchmark: fills 100,000 rows of text, check-box and list cells and renders the widget
# 1,000 times offscreen, with our report grid and with a QTableWidget of the same content.
# Builds a Release tree from a clean clone of the repository in bench/.cache/, runs the driver
# in several rounds (the order of the two widgets alternates) and reports medians and ratios
# (ours / QTableWidget; below 1.0 is faster).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/grid"
rounds=${ROUNDS:-3}
rows=${ROWS:-100000}
repaints=${REPAINTS:-1000}

clean_clone "$cache"
build_driver GridBench "add_executable(grid_bench \"$cache/src/bench/grid.cpp\")
target_link_libraries(grid_bench PRIVATE tolvane_ui_grid)" \
    grid_bench

: > "$cache/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    LC_ALL=C.UTF-8 QT_FONT_DPI=96 "$cache/build/grid_bench" "$rows" "$repaints" $((i % 2)) \
        >> "$cache/rounds.txt"
    i=$((i + 1))
done
cat "$cache/rounds.txt" >&2

round_median() {
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$cache/rounds.txt" | median
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
for key in grid-fill-s grid-fill-cpu-s table-fill-s table-fill-cpu-s \
           grid-paint-s grid-paint-cpu-s table-paint-s table-paint-cpu-s; do
    printf '%s=%s ' "$key" "$(round_median "$key")"
done
echo
echo "RESULT grid fill-vs-qtablewidget=$(ratio "$(round_median grid-fill-s)" "$(round_median table-fill-s)") paint-vs-qtablewidget=$(ratio "$(round_median grid-paint-s)" "$(round_median table-paint-s)")"
