#!/usr/bin/env bash
# Starts or stops a local Firebird server for the tests that reach one over the network.
#   firebird-server.sh start PASSWORD_FILE   sets a fresh test-only SYSDBA password (written to the file)
#                                            and starts the server on loopback
#   firebird-server.sh stop
set -euo pipefail
action=${1:-}
init=/etc/init.d/firebird3.0
security=/var/lib/firebird/3.0/system/security3.fdb

case "$action" in
start)
  pwfile=${2:?password file}
  [ -x "$init" ] || { echo "firebird3.0-server is not installed" >&2; exit 1; }
  "$init" stop >/dev/null 2>&1 || true
  pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  # The security database is changed in embedded mode while the server is stopped.
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$pw" |
    isql-fb -q -user SYSDBA "$security" >/dev/null
  umask 077
  printf '%s' "$pw" > "$pwfile"
  chown firebird:firebird "$security"
  for d in /run/firebird3.0 /tmp/firebird; do
    mkdir -p "$d"; chown -R firebird:firebird "$d"; chmod 0770 "$d"
  done
  mkdir -p /var/log/firebird; chown -R firebird:firebird /var/log/firebird
  "$init" start >/dev/null
  for _ in $(seq 1 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then exit 0; fi
    sleep 0.1
  done
  echo "the Firebird server did not start listening on 127.0.0.1:3050" >&2
  exit 1
  ;;
stop)
  [ -x "$init" ] && "$init" stop >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start PASSWORD_FILE | stop" >&2
  exit 2
  ;;
esac
