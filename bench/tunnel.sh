#!/usr/bin/env bash
# Tunnel benchmark: moves BYTES (default 1 GiB) each way through our local port forwarding and
# through OpenSSH's `ssh -L`, both with aes128-ctr and hmac-sha2-256, to the SSH rig's echo
# server, in alternating rounds. Needs the SSH rig with its test account (run as root); it is
# started here when it does not run. Builds a Release tree of the SSH library from a clean
# clone in bench/.cache/. Reports medians of wall time and of the tunnel process's CPU time
# (user + sys); the ratio is ours divided by OpenSSH's throughput.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
cache="$here/.cache/tunnel"
rounds=${ROUNDS:-3}
bytes=${BYTES:-1073741824}

clean_clone "$cache"
cmake -S "$cache/src" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_TESTS=OFF >/dev/null
cmake --build "$cache/build" --target tolvane_ssh tolvane_platform -j3 >/dev/null
c++ -std=c++20 -O2 -fPIC -I"$cache/src" $(pkg-config --cflags Qt6Core) \
    "$cache/src/bench/tunnel.cpp" \
    "$cache/build/ssh/libtolvane_ssh.a" "$cache/build/platform/libtolvane_platform.a" \
    $(pkg-config --libs Qt6Core) -lcrypto -lz -lpthread -o "$cache/tunnel"

# A rig that already runs for the build named by TOLVANE_SSH_RIG_BUILD is used and left running.
rig="$repo/tests/rig/sshd.sh"
rigbuild=${TOLVANE_SSH_RIG_BUILD:-$cache/rig}
started=0
if [ ! -f "$rigbuild/rig/sshd-dir" ]; then
    "$rig" start "$rigbuild" >/dev/null
    started=1
fi
eval "$("$rig" env "$rigbuild")"
if [ -z "$TOLVANE_SSH_RIG_USER" ]; then
    echo "tunnel.sh: the SSH rig has no test account (run as root)" >&2
    exit 1
fi

# CPU seconds (user + sys) a process has used so far.
cpu_of() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"
}

# One round through a tunnel whose process is $1 and whose local port is $2.
measure() {
    before=$(cpu_of "$1")
    result=$("$cache/tunnel" pump "$2" "$bytes")
    after=$(cpu_of "$1")
    case "$result" in *ok=1*) ;; *) echo "tunnel.sh: data came back damaged: $result" >&2; exit 1 ;; esac
    seconds=$(echo "$result" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')
    echo "$3 seconds=$seconds cpu=$(echo "$after - $before" | bc)"
}

fifo="$cache/stdin"
: > "$cache/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
    # ours
    rm -f "$fifo"
    mkfifo "$fifo"
    "$cache/tunnel" tunnel "$TOLVANE_SSH_RIG_PORT" "$TOLVANE_SSH_RIG_USER" \
        "$TOLVANE_SSH_RIG_PASSWORD" "$TOLVANE_SSH_RIG_ECHO_PORT" < "$fifo" > "$cache/ours.out" &
    ours=$!
    exec 3> "$fifo"
    for _ in $(seq 1 100); do grep -q port= "$cache/ours.out" && break; sleep 0.1; done
    port=$(sed -n 's/port=//p' "$cache/ours.out")
    measure "$ours" "$port" ours >> "$cache/rounds.txt"
    exec 3>&-
    wait "$ours"

    # OpenSSH
    peerport=$((TOLVANE_SSH_RIG_PORT + 100))
    ssh -N -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o LogLevel=ERROR -c aes128-ctr -m hmac-sha2-256 -i "$TOLVANE_SSH_RIG_CLIENT_KEY" \
        -p "$TOLVANE_SSH_RIG_PORT" -L "127.0.0.1:$peerport:127.0.0.1:$TOLVANE_SSH_RIG_ECHO_PORT" \
        "$TOLVANE_SSH_RIG_USER@127.0.0.1" &
    peer=$!
    for _ in $(seq 1 100); do (exec 4<>"/dev/tcp/127.0.0.1/$peerport") 2>/dev/null && break; sleep 0.1; done
    measure "$peer" "$peerport" openssh >> "$cache/rounds.txt"
    kill "$peer"
    wait "$peer" 2>/dev/null || true
    i=$((i + 1))
done
[ "$started" -eq 0 ] || "$rig" stop "$rigbuild" >/dev/null
cat "$cache/rounds.txt" >&2

round_median() {
    sed -n "s/^$1 .*$2=\([0-9.]*\).*/\1/p" "$cache/rounds.txt" | median
}
ours_s=$(round_median ours seconds)
peer_s=$(round_median openssh seconds)
ratio=$(echo "scale=3; $peer_s / $ours_s" | bc)
echo "RESULT tunnel vs-openssh=$ratio ours-s=$ours_s openssh-s=$peer_s ours-cpu-s=$(round_median ours cpu) openssh-cpu-s=$(round_median openssh cpu)"
