# Sourced by scripts/test: a virtual display for the window tests. Reuses a
# display that already answers (DISPLAY set, or ours from an earlier run);
# otherwise starts Xvfb on the first free display number from :90, waiting
# at most ten seconds for it. Exports BF_TEST_DISPLAY for the tests.
bf_xvfb_start() {
  if [ -n "${BF_TEST_DISPLAY:-}" ]; then return 0; fi
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "xvfb: Xvfb not installed; window tests will skip" >&2
    return 0
  fi
  local pidfile=/tmp/bf-xvfb.pid dispfile=/tmp/bf-xvfb.display n
  if [ -f "$pidfile" ] && [ -f "$dispfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
    n=$(cat "$dispfile")
  else
    for n in $(seq 90 120); do
      [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/tmp/bf-xvfb.log 2>&1 &
    echo $! >"$pidfile"
    echo "$n" >"$dispfile"
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X${n}" ] && break
      sleep 0.1
    done
    if [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      echo "xvfb: Xvfb did not start on :$n (see /tmp/bf-xvfb.log); window tests will skip" >&2
      return 0
    fi
  fi
  export BF_TEST_DISPLAY=":$n"
}
bf_xvfb_start
