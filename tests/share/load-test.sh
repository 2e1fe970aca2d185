#!/usr/bin/env bash
# The shared journal under load: CLIENTS processes, each its own data module and its own Firebird
# user, make CHANGES random changes together on one journal of WINES wines served by the private
# server in SERVER_DIR; then the verifier checks that none was lost.
#   load-test.sh WINEDB CLIENT VERIFIER SERVER_DIR WORK_DIR [CLIENTS] [CHANGES] [WINES]
# KJ_LOAD_HOT (8) is the number of wines every client works on most; KJ_LOAD_SEED (1) the seed.
set -euo pipefail
winedb=$1 client=$2 verifier=$3 server=$4 work=$5
clients=${6:-8} changes=${7:-500} wines=${8:-1000}
hot=${KJ_LOAD_HOT:-8} seed=${KJ_LOAD_SEED:-1}
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$server/port" ] || { echo "no test server in $server" >&2; exit 1; }
pw=$(cat "$server/password")
journal="localhost/$(cat "$server/port"):$work/served/Wines.fdb"

rm -rf "$work"
mkdir -p "$work/served" "$work/lock"
export FIREBIRD_LOCK=$work/lock
"$winedb" create "$work/Wines.fdb" --wines "$wines" --tastings $((wines / 2)) --movements "$wines" \
  --seed "$seed" >/dev/null
ISC_PASSWORD=$pw "$winedb" share "$work/Wines.fdb" "$journal" >/dev/null

# Each client logs in as a user of its own, made an administrator of this journal as the README says.
sql=
for n in $(seq 0 $((clients - 1))); do
  "$here/../../scripts/firebird-server.sh" user "$server" "load$n" "load-pw-$n"
  sql+="CREATE MAPPING LOAD_$n USING PLUGIN Srp FROM USER load$n TO ROLE RDB\$ADMIN;"$'\n'
done
printf '%sCOMMIT;\n' "$sql" | isql-fb -q -bail -user SYSDBA -password "$pw" "$journal"

started=$(date +%s.%N)
pids=()
for n in $(seq 0 $((clients - 1))); do
  ops=$((changes / clients + (n < changes % clients ? 1 : 0)))
  "$client" --journal "$journal" --user "load$n" --password "load-pw-$n" --client "$n" --clients "$clients" \
    --ops "$ops" --hot "$hot" --seed "$seed" --dir "$work" 2>"$work/err-$n" &
  pids+=($!)
done
status=0
for n in $(seq 0 $((clients - 1))); do
  if ! wait "${pids[$n]}"; then
    echo "client $n failed:" >&2
    cat "$work/err-$n" >&2
    status=1
  fi
done
awk -v from="$started" -v to="$(date +%s.%N)" 'BEGIN { printf "load: the clients took %.1f s\n", to - from }'
"$verifier" --journal "$journal" --password "$pw" --initial "$work/Wines.fdb" --dir "$work" \
  --clients "$clients" || status=1
exit $status
