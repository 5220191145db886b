#!/bin/sh
# Editor benchmark: our SQL editor against a QPlainTextEdit with a QSyntaxHighlighter colouring
# the same SQL keywords, over a generated SQL script of 20 MB: load and show it, scroll to the
# end, type 1,000 characters one by one in the middle (painting each), undo them all. Each
# editor runs in a process of its own (so the peak memory is its own), alternating over several
# rounds; medians and ratios (ours / peer; below 1.0 is faster or smaller), wall and CPU.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/editor"
rounds=${ROUNDS:-3}
megabytes=${MEGABYTES:-20}

clean_clone "$cache"
build_driver EditorBench "add_executable(editor_bench \"$cache/src/bench/editor.cpp\")
target_link_libraries(editor_bench PRIVATE tolvane_ui_editor)" \
    editor_bench

# The script: a table, then blocks of commented inserts, updates and selects with strings and
# numbers, until it reaches the size.
script="$cache/script-${megabytes}mb.sql"
if [ ! -f "$script" ]; then
    awk -v limit=$((megabytes * 1024 * 1024)) 'BEGIN {
        print "CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY, customer VARCHAR(40), amount DECIMAL(10,2), placed DATE);"
        size = 0; i = 0
        while (size < limit) {
            i++
            line[1] = "-- order " i " of the nightly load"
            line[2] = "INSERT INTO orders (id, customer, amount, placed) VALUES (" i ", '\''Customer " (i % 977) "'\'', " (i % 10000) / 100 ", DATE '\''2026-" sprintf("%02d", i % 12 + 1) "-" sprintf("%02d", i % 28 + 1) "'\'');"
            line[3] = "UPDATE orders SET amount = amount * 1.05 WHERE id = " i " AND customer LIKE '\''C%'\'';"
            line[4] = "/* check */ SELECT id, customer FROM orders WHERE amount > " (i % 500) " ORDER BY placed DESC;"
            for (k = 1; k <= 4; k++) { print line[k]; size += length(line[k]) + 1 }
        }
    }' > "$script"
fi

: > "$cache/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    if [ $((i % 2)) -eq 0 ]; then order="ours peer"; else order="peer ours"; fi
    line=""
    for who in $order; do
        line="$line $(LC_ALL=C.UTF-8 QT_FONT_DPI=96 "$cache/build/editor_bench" "$who" "$script")"
    done
    echo "$line" >> "$cache/rounds.txt"
    i=$((i + 1))
done
cat "$cache/rounds.txt" >&2

round_median() {
    sed -n "s/.* $1=\([0-9.]*\).*/\1/p" "$cache/rounds.txt" | median
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
for who in ours peer; do
    for step in load scroll type undo; do
        printf '%s-%s-s=%s %s-%s-cpu-s=%s ' "$who" "$step" "$(round_median "$who-$step-s")" \
            "$who" "$step" "$(round_median "$who-$step-cpu-s")"
    done
    printf '%s-peak-mib=%s\n' "$who" "$(round_median "$who-peak-mib")"
done
both() {
    echo "$(ratio "$(round_median "ours-$1-s")" "$(round_median "peer-$1-s")")"
}
cpu() {
    echo "$(ratio "$(round_median "ours-$1-cpu-s")" "$(round_median "peer-$1-cpu-s")")"
}
# Typing is measured with the undo of what was typed: both are the edit of the middle.
type_wall=$(ratio "$(awk -v a="$(round_median ours-type-s)" -v b="$(round_median ours-undo-s)" 'BEGIN{print a+b}')" \
                  "$(awk -v a="$(round_median peer-type-s)" -v b="$(round_median peer-undo-s)" 'BEGIN{print a+b}')")
type_cpu=$(ratio "$(awk -v a="$(round_median ours-type-cpu-s)" -v b="$(round_median ours-undo-cpu-s)" 'BEGIN{print a+b}')" \
                 "$(awk -v a="$(round_median peer-type-cpu-s)" -v b="$(round_median peer-undo-cpu-s)" 'BEGIN{print a+b}')")
echo "RESULT editor load-vs-qplaintextedit=$(both load) type-vs-qplaintextedit=$type_wall scroll-vs-qplaintextedit=$(both scroll) memory-vs-qplaintextedit=$(ratio "$(round_median ours-peak-mib)" "$(round_median peer-peak-mib)")"
echo "RESULT editor-cpu load-vs-qplaintextedit=$(cpu load) type-vs-qplaintextedit=$type_cpu scroll-vs-qplaintextedit=$(cpu scroll)"
