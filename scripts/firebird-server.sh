#!/usr/bin/env bash
# Starts or stops a private Firebird server for the tests that reach one over the network.
#   firebird-server.sh start DIR   makes DIR the root of a new server instance (its own configuration,
#                                  security database with a fresh SYSDBA password, lock folder) and starts
#                                  it on a free loopback port from 3093 up; writes DIR/password and DIR/port
#   firebird-server.sh stop DIR    stops that instance and removes DIR
#   firebird-server.sh user DIR NAME PASSWORD
#                                  adds the user NAME (Srp) to that instance's security database,
#                                  in place of one of that name
# The system's server, its security database, its lock folder and its passwords are left as they are.
set -euo pipefail
action=${1:-}
dir=${2:-}
server=/usr/sbin/firebird
system_root=$(ls -d /usr/lib/*/firebird/3.0 2>/dev/null | head -n 1)

usage() {
  echo "usage: $0 start DIR | stop DIR | user DIR NAME PASSWORD" >&2
  exit 2
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# True when process $1 holds the listening socket of port $2: a server that lost the race for a port
# keeps running without it.
serves() {
  local hex inode
  hex=$(printf '%04X' "$2")
  for inode in $(awk -v p=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' /proc/net/tcp); do
    find "/proc/$1/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
  done
  return 1
}

stop_instance() {
  local pid
  pid=$(cat "$dir/server.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || return 0
  # The server does not always leave on SIGTERM; its databases are scratch files, so after a moment it
  # is killed.
  for _ in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

[ -n "$dir" ] || usage
case "$action" in
start)
  [ -x "$server" ] || { echo "$server is missing (package firebird3.0-server)" >&2; exit 1; }
  [ -d "$system_root/plugins" ] || { echo "the Firebird engine is missing (firebird3.0-server-core)" >&2; exit 1; }
  stop_instance
  rm -rf "$dir"
  mkdir -p "$dir/lock"
  dir=$(cd "$dir" && pwd)
  for part in lib plugins intl UDF firebird.msg; do ln -s "$system_root/$part" "$dir/$part"; done
  cp "$system_root/plugins.conf" "$dir/plugins.conf"
  printf 'security.db = %s/security3.fdb\n{\n\tRemoteAccess = false\n}\n' "$dir" > "$dir/databases.conf"
  export FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock
  pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  umask 077
  printf '%s' "$pw" > "$dir/password"
  started=
  for port in $(seq 3093 3192); do
    listening "$port" && continue
    printf '%s\n' "RemoteServicePort = $port" "RemoteBindAddress = 127.0.0.1" \
      "SecurityDatabase = $dir/security3.fdb" "UdfAccess = None" > "$dir/firebird.conf"
    if [ ! -f "$dir/security3.fdb" ]; then
      # Made in-process, before any server runs on it.
      printf "create database '%s/security3.fdb';\ncreate user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
        "$dir" "$pw" | isql-fb -q -user SYSDBA >"$dir/isql.log" 2>&1 ||
        { cat "$dir/isql.log" >&2; exit 1; }
    fi
    "$server" >"$dir/server.log" 2>&1 &
    echo $! > "$dir/server.pid"
    for _ in $(seq 1 50); do
      kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
      if serves "$(cat "$dir/server.pid")" "$port"; then started=$port; break; fi
      sleep 0.1
    done
    [ -n "$started" ] && break
    # Another process took the port first: try the next one.
    stop_instance
  done
  [ -n "$started" ] || { echo "the private Firebird server did not start listening" >&2; exit 1; }
  printf '%s\n' "$started" > "$dir/port"
  ;;
stop)
  stop_instance
  rm -rf "$dir"
  ;;
user)
  name=${3:-}
  password=${4:-}
  [ -n "$name" ] && [ -n "$password" ] || usage
  [ -f "$dir/port" ] || { echo "no server runs in $dir" >&2; exit 1; }
  svc="localhost/$(cat "$dir/port"):service_mgr"
  sysdba=(user SYSDBA password "$(cat "$dir/password")")
  # fbsvcmgr answers a refused action with its text and a zero status: what it says is the failure.
  fbsvcmgr "$svc" "${sysdba[@]}" action_delete_user sec_username "$name" >/dev/null 2>&1 || true
  said=$(fbsvcmgr "$svc" "${sysdba[@]}" action_add_user sec_username "$name" sec_password "$password" 2>&1) &&
    [ -z "$said" ] || { printf '%s\n' "$said" >&2; exit 1; }
  ;;
*)
  usage
  ;;
esac
