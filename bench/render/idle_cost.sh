#!/usr/bin/env bash
# Idle cost of the client window: the share of one core it uses and its
# memory while a screen stands still, read from /proc, and its memory after
# the window was resized and put back.
#
#   bench/render/idle_cost.sh [--screen launcher|practice] [--seconds 30]
#                             [--build DIR] [--shot FILE]
#
# Needs a display: DISPLAY, or the test display of scripts/test.d/xvfb.sh.
# Starts its own brickfield-server on a free local port with a temporary data
# folder, points the client at it (the client's data folder is temporary
# too), waits for start-up, opens the screen (practice: a click on the
# launcher's button and its Generate button with xdotool), lets it settle for 5 s, then counts the
# client's CPU ticks over --seconds and reads its resident memory. --shot
# keeps the client's screenshot of the screen it measured.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
screen=launcher
seconds=30
shot=""
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --shot) shot=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "idle_cost: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$screen" in launcher|practice) ;; *) echo "idle_cost: --screen launcher or practice" >&2; exit 2 ;; esac
client="$build/src/app/brickfield"
server="$build/server/brickfield-server"
for f in "$client" "$server"; do [ -x "$f" ] || { echo "idle_cost: $f is not built" >&2; exit 1; }; done
command -v xdotool >/dev/null || { echo "idle_cost: xdotool is not installed (scripts/packages/sdl.list)" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  # shellcheck source=/dev/null
  source "$root/scripts/test.d/xvfb.sh"
  export DISPLAY="${BF_TEST_DISPLAY:?no display}"
fi

work=$(mktemp -d)
server_pid="" client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/server" "$work/xdg"
"$server" --port "$port" --data-dir "$work/server" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 50); do
  curl -fsS --max-time 1 "http://127.0.0.1:$port/health" >/dev/null 2>&1 && break
  kill -0 "$server_pid" 2>/dev/null || { echo "idle_cost: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
  sleep 0.2
done
url="http://127.0.0.1:$port"
printf '{"user_service": "%s", "ranking_service": "%s", "version_service": "%s", "app_proof_key_file": "%s"}\n' \
  "$url" "$url" "$url" "$work/server/app-proof.key" >"$work/client.json"

total=$((seconds + 30))
XDG_DATA_HOME="$work/xdg" BRICKFIELD_CLIENT_CONFIG="$work/client.json" SDL_AUDIODRIVER=dummy \
  "$client" --seconds "$total" --screenshot "$work/shot.png" >"$work/client.log" 2>&1 &
client_pid=$!
window=$(timeout 20 xdotool search --sync --pid "$client_pid" --name 'BRICK FIELD' | head -1)
sleep 4
if [ "$screen" = practice ]; then
  # The launcher's "Practice" button, then the screen's "Generate" (window
  # points of the 540 x 960 window): a field with its pieces.
  xdotool mousemove --window "$window" 150 780 click 1
  sleep 2
  xdotool mousemove --window "$window" 80 930 click 1
  sleep 1
  xdotool mousemove --window "$window" 270 480
fi
sleep 5

tick=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$client_pid/stat"; }
kb() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$client_pid/status"; }
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
rss=$(kb VmRSS)
# Resize, wait, resize back, wait: what the other size cost should go again.
xdotool windowsize "$window" 720 1280
sleep 3
rss_big=$(kb VmRSS)
xdotool windowsize "$window" 540 960
sleep 3
rss_back=$(kb VmRSS)
hwm=$(kb VmHWM)
awk -v d=$((t1 - t0)) -v hz="$tick" -v s="$seconds" -v scr="$screen" -v r="$rss" -v rb="$rss_big" -v ra="$rss_back" -v h="$hwm" 'BEGIN {
  printf "idle_cost: %s screen, %d s: CPU %.1f %% of one core; RSS %.1f MB (at 720x1280 %.1f MB, back at 540x960 %.1f MB; peak %.1f MB)\n",
    scr, s, 100 * d / hz / s, r / 1024, rb / 1024, ra / 1024, h / 1024 }'
if [ -n "$shot" ]; then
  wait "$client_pid" || true
  client_pid=""
  cp "$work/shot.png" "$shot" 2>/dev/null && echo "idle_cost: screenshot $shot" || echo "idle_cost: no screenshot" >&2
fi
