#!/usr/bin/env bash
# The peer room server pinned to cores 0-3, driven from cores 4-11 by four client processes at RATE events/s per
# client, as relay_load --connect drives brickfield-server; prints the server's CPU per delivered event.
#   bench/relay/peer/run.sh [CLIENTS] [RATE] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
clients=${1:-1000} rate=${2:-2} seconds=${3:-5}
[ -d "$here/node_modules" ] || (cd "$here" && npm install --no-audit --no-fund --ignore-scripts >/dev/null)
out=$(mktemp)
trap 'kill $server 2>/dev/null || true; rm -f "$out"' EXIT
taskset -c 0-3 node "$here/server.js" 0 >"$out" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q listening "$out" && break; sleep 0.1; done
port=$(grep -o '[0-9]*$' "$out")
taskset -c 4-11 node "$here/load.js" "$port" "$server" "$clients" "$rate" "$seconds" 4
