#!/bin/sh
# The import of bench/import.sh (50,000 order lines into a table of the database rig) run
# through the workbench's run page, offscreen, against the same session replayed from the
# command line: alternating rounds, one run each, both as whole processes (start-up, logon,
# run). Prints the medians of wall time and CPU time (user + system) of each and the ratio
# cmdline/gui of the wall times: 1 means the window costs the run nothing.
#
# Builds a Release tree of tolvane2, the run-page driver and the rig's shim from a clean clone
# of the repository in bench/.cache/gui-import, and starts its own rig there on
# TOLVANE_RIG_PORT (default 50000), which it stops again at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/gui-import"
rounds=${ROUNDS:-3}
rows=${ROWS:-50000}

clean_clone "$cache"
# The driver links the workbench's libraries: a small project around the clone builds it.
build_driver GuiImportBench "add_executable(gui_import \"$cache/src/bench/gui-import.cpp\")
target_link_libraries(gui_import PRIVATE tolvane_ui_workbench)" \
    tolvane2 tolvane_cli_shim gui_import
b="$cache/build/tolvane"
import_setup "VARCHAR(40)"

: >"$cache/gui.txt"; : >"$cache/cmdline.txt"
set -- db2_server="$TOLVANE_RIG_DATABASE" db2_protocol=TCPIP db2_hostname="$TOLVANE_RIG_SERVER" \
    db2_port="$TOLVANE_RIG_PORT" db2_username="$TOLVANE_RIG_USER" \
    db2_password="$TOLVANE_RIG_PASSWORD" db2_unicode=true
i=0
while [ "$i" -lt "$rounds" ]; do
    import_measure "$b/app/tolvane2" "$@" session="$cache/import.xif" logfile="$cache/import.log" \
        >>"$cache/cmdline.txt"
    import_measure "$cache/build/gui_import" "$cache/import.xif" "$@" >>"$cache/gui.txt"
    i=$((i + 1))
done
gui_wall=$(cut -d' ' -f1 "$cache/gui.txt" | median)
gui_cpu=$(cut -d' ' -f2 "$cache/gui.txt" | median)
cmd_wall=$(cut -d' ' -f1 "$cache/cmdline.txt" | median)
cmd_cpu=$(cut -d' ' -f2 "$cache/cmdline.txt" | median)
echo "gui:     wall ${gui_wall}s cpu ${gui_cpu}s" >&2
echo "cmdline: wall ${cmd_wall}s cpu ${cmd_cpu}s" >&2
awk -v rows="$rows" -v gw="$gui_wall" -v cw="$cmd_wall" -v gc="$gui_cpu" -v cc="$cmd_cpu" \
    'BEGIN { printf "RESULT gui-import rows-per-s=%d vs-cmdline=%.2f cpu-vs-cmdline=%.2f\n",
        rows / gw, cw / gw, cc / gc }'
