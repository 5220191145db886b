#!/usr/bin/env bash
# The SSH test rig: OpenSSH's sshd on 127.0.0.1 with host keys made for the run, a private
# configuration that still offers the old algorithms the client speaks (diffie-hellman-group1-
# sha1, ssh-rsa, ssh-dss, 3des-cbc, aes*-cbc, hmac-sha1), a test account with a password,
# keyboard-interactive through PAM and an authorized-keys file in the rig's folder; three
# variants of it (a re-key every 64 KiB, a banner, port forwarding refused) and an echo server
# for tunnel tests. Ports: TOLVANE_SSH_RIG_PORT (default 50022) and the four after it.
#
#   sshd.sh start [build-dir]   start everything (harmless when it runs)
#   sshd.sh stop  [build-dir]   stop it by process id and remove its files
#   sshd.sh env   [build-dir]   print the variables that point the tests at the rig
#
# The test account is a system user made when we are root (as in CI); without root there is no
# account, TOLVANE_SSH_RIG_USER stays empty and the tests that log in skip. The rig's files live
# in a temporary folder readable by that user (the build tree may lie under a closed home); its
# path is kept in <build-dir>/rig/sshd-dir.
set -euo pipefail

command=${1:-}
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$top/build-sanitize}
mkdir -p "$build"
build=$(cd "$build" && pwd)
state=$build/rig
port=${TOLVANE_SSH_RIG_PORT:-50022}
rekey_port=$((port + 1))
banner_port=$((port + 2))
refuse_port=$((port + 3))
echo_port=$((port + 4))
user=tolvane-ssh
password='Rig-pw:42;x'
sshd=/usr/sbin/sshd

rigdir() {
    if [ -f "$state/sshd-dir" ]; then
        cat "$state/sshd-dir"
    fi
}

is_root() {
    [ "$(id -u)" -eq 0 ]
}

running() {
    local dir pid
    dir=$(rigdir)
    [ -n "$dir" ] && [ -f "$dir/main.pid" ] || return 1
    pid=$(cat "$dir/main.pid")
    kill -0 "$pid" 2>/dev/null
}

install_server() {
    [ -x "$sshd" ] && return 0
    is_root || { echo "sshd.sh: openssh-server is not installed" >&2; exit 1; }
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        openssh-server >/dev/null
}

make_account() {
    is_root || return 0
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --create-home --shell /bin/sh "$user"
    fi
    echo "$user:$password" | chpasswd
}

make_keys() {
    local dir=$1
    ssh-keygen -q -t rsa -b 2048 -N '' -f "$dir/host_rsa_key"
    # Newer OpenSSH cannot make DSA keys any more; the rig then serves without one.
    ssh-keygen -q -t dsa -N '' -f "$dir/host_dsa_key" 2>/dev/null || rm -f "$dir/host_dsa_key"*
    ssh-keygen -q -t ecdsa -N '' -f "$dir/host_ecdsa_key"
    ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519_key"
    # A client key (PEM, as the program's key import reads it) that the account accepts.
    ssh-keygen -q -t rsa -b 2048 -m PEM -N '' -C tolvane-rig -f "$dir/client_rsa_key"
    cp "$dir/client_rsa_key.pub" "$dir/authorized_keys"
    chmod 0644 "$dir/authorized_keys"
}

# Only what this OpenSSH knows goes into the "+" lists; sshd refuses unknown names.
supported() {
    local query=$1
    shift
    local known wanted=()
    known=$(ssh -Q "$query" 2>/dev/null || true)
    for name in "$@"; do
        grep -qx -- "$name" <<<"$known" && wanted+=("$name")
    done
    local IFS=,
    echo "${wanted[*]}"
}

write_config() {
    local dir=$1 name=$2 listen=$3 extra=$4
    {
        echo "ListenAddress 127.0.0.1:$listen"
        echo "PidFile none"
        for key in "$dir"/host_*_key; do
            echo "HostKey $key"
        done
        echo "KexAlgorithms +$(supported kex diffie-hellman-group1-sha1 diffie-hellman-group14-sha1)"
        echo "HostKeyAlgorithms +$(supported key ssh-rsa ssh-dss)"
        echo "PubkeyAcceptedAlgorithms +$(supported key ssh-rsa ssh-dss)"
        echo "Ciphers +$(supported cipher 3des-cbc aes128-cbc aes192-cbc aes256-cbc blowfish-cbc cast128-cbc)"
        echo "MACs +$(supported mac hmac-sha1)"
        echo "AuthorizedKeysFile $dir/authorized_keys"
        echo "StrictModes no"
        echo "PasswordAuthentication yes"
        echo "KbdInteractiveAuthentication yes"
        echo "PubkeyAuthentication yes"
        echo "PermitRootLogin no"
        echo "AllowTcpForwarding yes"
        echo "X11Forwarding no"
        echo "PrintMotd no"
        echo "LogLevel VERBOSE"
        if is_root; then
            echo "UsePAM yes"
            echo "AllowUsers $user"
        else
            echo "UsePAM no"
        fi
        printf '%b' "$extra"
    } >"$dir/$name.conf"
    "$sshd" -t -f "$dir/$name.conf"
}

wait_for_port() {
    local listen=$1 name=$2 dir=$3 i
    for i in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$listen") 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "sshd.sh: $name does not answer on port $listen" >&2
    cat "$dir/$name.log" >&2 || true
    exit 1
}

# Started from "/" by absolute path (sshd re-executes itself), its output in a log file.
start_server() {
    local dir=$1 name=$2 listen=$3
    (cd / && exec "$sshd" -D -e -f "$dir/$name.conf" >"$dir/$name.log" 2>&1) &
    echo $! >"$dir/$name.pid"
    wait_for_port "$listen" "$name" "$dir"
}

start() {
    if running; then
        return 0
    fi
    install_server
    mkdir -p "$state"
    local old dir
    old=$(rigdir)
    [ -n "$old" ] && rm -rf "$old"
    dir=$(mktemp -d /tmp/tolvane-ssh-rig.XXXXXX)
    echo "$dir" >"$state/sshd-dir"
    # A step that fails must not leave servers behind that hold the ports.
    trap stop EXIT
    chmod 0755 "$dir"
    if is_root; then
        mkdir -p /run/sshd
        chmod 0755 /run/sshd
    fi
    make_account
    make_keys "$dir"
    echo "Tolvane SSH rig banner" >"$dir/banner.txt"
    write_config "$dir" main "$port" ""
    write_config "$dir" rekey "$rekey_port" "RekeyLimit 64K\n"
    write_config "$dir" banner "$banner_port" "Banner $dir/banner.txt\n"
    write_config "$dir" refuse "$refuse_port" "PermitOpen none\n"
    start_server "$dir" main "$port"
    start_server "$dir" rekey "$rekey_port"
    start_server "$dir" banner "$banner_port"
    start_server "$dir" refuse "$refuse_port"
    local python=/usr/bin/python3
    [ -x "$python" ] || python=python3
    (cd / && exec "$python" "$top/tests/rig/echo_server.py" "$echo_port" >"$dir/echo.log" 2>&1) &
    echo $! >"$dir/echo.pid"
    wait_for_port "$echo_port" echo "$dir"
    trap - EXIT
}

stop() {
    local dir pidfile pid
    dir=$(rigdir)
    if [ -n "$dir" ]; then
        for pidfile in "$dir"/*.pid; do
            [ -f "$pidfile" ] || continue
            pid=$(cat "$pidfile")
            kill "$pid" 2>/dev/null || true
        done
        for pidfile in "$dir"/*.pid; do
            [ -f "$pidfile" ] || continue
            pid=$(cat "$pidfile")
            for _ in $(seq 1 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        done
        rm -rf "$dir"
    fi
    rm -f "$state/sshd-dir"
}

print_env() {
    local dir account=""
    dir=$(rigdir)
    is_root && account=$user
    cat <<EOF
export TOLVANE_SSH_RIG_HOST='127.0.0.1'
export TOLVANE_SSH_RIG_PORT='$port'
export TOLVANE_SSH_RIG_REKEY_PORT='$rekey_port'
export TOLVANE_SSH_RIG_BANNER_PORT='$banner_port'
export TOLVANE_SSH_RIG_REFUSE_PORT='$refuse_port'
export TOLVANE_SSH_RIG_ECHO_PORT='$echo_port'
export TOLVANE_SSH_RIG_USER='$account'
export TOLVANE_SSH_RIG_PASSWORD='$password'
export TOLVANE_SSH_RIG_DIR='$dir'
export TOLVANE_SSH_RIG_CLIENT_KEY='$dir/client_rsa_key'
export TOLVANE_SSH_RIG_AUTHORIZED_KEYS='$dir/authorized_keys'
export TOLVANE_SSH_RIG_BANNER='Tolvane SSH rig banner'
EOF
}

case "$command" in
start) start ;;
stop) stop ;;
env) print_env ;;
*)
    echo "usage: $0 start|stop|env [build-dir]" >&2
    exit 2
    ;;
esac
