#!/usr/bin/env bash
# The database test rig: a private PostgreSQL 15 cluster on 127.0.0.1 port 50000 that stands in
# for DB2, reached through unixODBC with the psqlodbc Unicode driver registered as
# "IBM DB2 ODBC DRIVER" and the rig's shim as the CLI library.
#
#   postgres.sh start [build-dir]   start the cluster (harmless when it runs)
#   postgres.sh stop  [build-dir]   stop it and remove its data (harmless when stopped)
#   postgres.sh env   [build-dir]   print the variables that point the program at the rig
#   postgres.sh logon [build-dir]   print the values to type into the program's DB2 logon form,
#                                   each after the label of its box
#
# The port is TOLVANE_RIG_PORT when set; env prints the port of the running cluster. The build
# dir defaults to build-sanitize beside the repository. The rig's files live in <build-dir>/rig;
# the cluster's data lives in a temporary folder owned by the server's user, since the build tree
# need not be reachable for that user, and its path is kept in <build-dir>/rig/datadir.
#
# Names behave as on DB2: the user's default schema is named after the user and shown in upper
# case, and so are ordinary names (see db2compat.sql and the shim).
set -euo pipefail

command=${1:-}
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$top/build-sanitize}
mkdir -p "$build"
build=$(cd "$build" && pwd)
rig=$build/rig
port=${TOLVANE_RIG_PORT:-50000}
# The port of the running cluster, so that a later shell without TOLVANE_RIG_PORT reaches it.
[ -z "${TOLVANE_RIG_PORT:-}" ] && [ -f "$rig/port" ] && port=$(cat "$rig/port")
database=tolvane
user=tolvane
password='rig;pw={1' # braced in the connection string
pgbin=/usr/lib/postgresql/15/bin

# The server runs as postgres when we are root (as in CI), else as ourselves. It starts from
# "/", since the caller's folder (a clone under /root) may be closed to it.
as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd / && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

datadir() {
    if [ -f "$rig/datadir" ]; then
        cat "$rig/datadir"
    fi
}

running() {
    local data
    data=$(datadir)
    [ -n "$data" ] && [ -f "$data/cluster/postmaster.pid" ] &&
        as_server "$pgbin/pg_ctl" -D "$data/cluster" status >/dev/null 2>&1
}

psqlodbc_driver() {
    local path
    for path in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
        [ -f "$path" ] && { echo "$path"; return; }
    done
    echo "postgres.sh: psqlodbcw.so not found (package odbc-postgresql)" >&2
    exit 1
}

write_odbc_config() {
    mkdir -p "$rig/odbc"
    cat >"$rig/odbc/odbcinst.ini" <<EOF
[IBM DB2 ODBC DRIVER]
Description=PostgreSQL Unicode driver standing in for DB2 on the test rig
Driver=$(psqlodbc_driver)
EOF
    : >"$rig/odbc/odbc.ini"
}

start() {
    if running; then
        return 0
    fi
    [ -x "$pgbin/initdb" ] || { echo "postgres.sh: PostgreSQL 15 is not installed" >&2; exit 1; }
    mkdir -p "$rig"
    local old data
    old=$(datadir)
    [ -n "$old" ] && rm -rf "$old"
    data=$(mktemp -d /tmp/tolvane-rig.XXXXXX)
    echo "$data" >"$rig/datadir"
    echo "$port" >"$rig/port"
    # A step that fails must not leave a half-made cluster behind: it would hold the port, and
    # the next start would take it for a ready rig.
    trap stop EXIT
    chmod 0755 "$data"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres:postgres "$data"
    fi
    as_server mkdir -m 0700 "$data/socket"
    as_server "$pgbin/initdb" -D "$data/cluster" -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$rig/initdb.log" 2>&1 ||
        { cat "$rig/initdb.log" >&2; exit 1; }
    as_server "$pgbin/pg_ctl" -D "$data/cluster" -l "$data/server.log" -w -t 60 \
        -o "-p $port -k $data/socket -c listen_addresses=127.0.0.1" start >/dev/null ||
        { as_server cat "$data/server.log" >&2; exit 1; }
    local psql=("$pgbin/psql" -h "$data/socket" -p "$port" -X -q -v ON_ERROR_STOP=1)
    as_server "${psql[@]}" -d postgres <<EOF
CREATE ROLE $user LOGIN PASSWORD '$password';
CREATE DATABASE $database OWNER $user;
ALTER DATABASE $database SET search_path TO "\$user", public, sysibm;
EOF
    # As on DB2, a user's default schema is named after the user.
    as_server "${psql[@]}" -d "$database" -c "CREATE SCHEMA $user AUTHORIZATION $user"
    as_server "${psql[@]}" -d "$database" <"$top/tests/rig/db2compat.sql"
    write_odbc_config
    trap - EXIT
}

stop() {
    local data
    data=$(datadir)
    if running; then
        as_server "$pgbin/pg_ctl" -D "$data/cluster" -m fast -w stop >/dev/null || true
    fi
    [ -n "$data" ] && rm -rf "$data"
    rm -f "$rig/datadir" "$rig/port"
}

print_env() {
    cat <<EOF
export ODBCSYSINI='$rig/odbc'
export ODBCINI='$rig/odbc/odbc.ini'
export TOLVANE_CLI_LIBRARY='$build/tests/rig/libtolvane_cli_shim.so'
export TOLVANE_RIG_SERVER='127.0.0.1'
export TOLVANE_RIG_PORT='$port'
export TOLVANE_RIG_DATABASE='$database'
export TOLVANE_RIG_USER='$user'
export TOLVANE_RIG_PASSWORD='$password'
export LSAN_OPTIONS='${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$top/tests/rig/lsan.supp'
EOF
}

print_logon() {
    cat <<EOF
    Database  $database
    Protocol  TCPIP
    Hostname  127.0.0.1
    Port      $port
    Username  $user
    Password  $password
EOF
}

case "$command" in
start) start ;;
stop) stop ;;
env) print_env ;;
logon) print_logon ;;
*)
    echo "usage: $0 start|stop|env|logon [build-dir]" >&2
    exit 2
    ;;
esac
