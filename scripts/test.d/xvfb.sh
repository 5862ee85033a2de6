# Sourced by scripts/test: a virtual display for the window tests, exported
# as BF_TEST_DISPLAY. A display already named by BF_TEST_DISPLAY is used as
# it is. Otherwise each run starts an Xvfb of its own: Xvfb picks a free
# display number itself (-displayfd), so runs side by side never take the
# same one, and its log lives in a temporary folder of this run. The server
# stops when the sourcing shell exits. Every wait is bounded; without Xvfb
# the window tests skip.
bf_xvfb_start() {
  if [ -n "${BF_TEST_DISPLAY:-}" ]; then return 0; fi
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "xvfb: Xvfb not installed; window tests will skip" >&2
    return 0
  fi
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/bf-xvfb.XXXXXX") || return 0
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
  BF_XVFB_PID=$!
  BF_XVFB_DIR=$dir
  local i n=""
  for i in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$dir/display" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 "$BF_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    echo "xvfb: Xvfb did not start (log: $(cat "$dir/log" 2>/dev/null | tail -n 3)); window tests will skip" >&2
    bf_xvfb_stop
    return 0
  fi
  trap bf_xvfb_stop EXIT
  export BF_TEST_DISPLAY=":$n"
  echo "xvfb: display :$n for window tests"
}
bf_xvfb_stop() {
  if [ -n "${BF_XVFB_PID:-}" ]; then
    kill "$BF_XVFB_PID" 2>/dev/null || true
    wait "$BF_XVFB_PID" 2>/dev/null || true
  fi
  [ -n "${BF_XVFB_DIR:-}" ] && rm -rf "$BF_XVFB_DIR"
  BF_XVFB_PID="" BF_XVFB_DIR=""
  if [ -n "${BF_TEST_DISPLAY:-}" ]; then unset BF_TEST_DISPLAY; fi
}
bf_xvfb_start
