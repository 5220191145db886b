#!/bin/sh
# Installs the built program into a new prefix under umask 002, as a user whose files are
# group-writable by default would, and checks the modes of what it installed: every folder
# 0755 (bin/ holds the runner that cron or systemd starts), the two programs 0755, every other
# file 0644. Arguments: the cmake program and the build tree.
set -eu
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
(umask 002 && "$cmake" --install "$build" --prefix "$prefix" >/dev/null)
status=0
for program in tolvane2 tolvane2-taskrun; do
    if [ ! -f "$prefix/bin/$program" ]; then
        echo "not installed: bin/$program"
        status=1
    fi
done
wrong=$(find "$prefix" \( \( -type d ! -perm 0755 \) -o \
    \( -type f -path "$prefix/bin/*" ! -perm 0755 \) -o \
    \( -type f ! -path "$prefix/bin/*" ! -perm 0644 \) \) -printf '%m /%P\n')
if [ -n "$wrong" ]; then
    echo "installed with the wrong mode:"
    echo "$wrong"
    status=1
fi
exit $status
