#!/usr/bin/env bash
# Runs a command on a private Xvfb display (and, with --atspi, on a private
# session bus with the accessibility bus, and with the AT-SPI test helpers of
# testing/atspi on PYTHONPATH), so GUI tests can run in parallel. With --wm a
# window manager runs on the display too, as on a desktop: a window that opens
# gets the keyboard, and Alt+F4 closes the active window.
set -euo pipefail
atspi=0
wm=0
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --atspi) atspi=1 ;;
    --wm) wm=1 ;;
    *) echo "with-display.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

tmp=$(mktemp -d)
exec 3> "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
  [[ -s "$tmp/display" ]] && break
  sleep 0.05
done
if [[ ! -s "$tmp/display" ]]; then
  echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; kill "$xvfb" 2>/dev/null || true; exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
manager=""
cleanup() {
  [[ -z "$manager" ]] || { kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; }
  kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$tmp"
}
trap cleanup EXIT
if [[ $wm == 1 ]]; then
  # The packaged configuration, whatever the caller's own holds.
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$tmp/wm.log" 2>&1 &
  manager=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.05
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "the window manager did not start:" >&2; cat "$tmp/wm.log" >&2; exit 1
  fi
fi
export NO_AT_BRIDGE=$((1 - atspi))
export GTK_A11Y=$([[ $atspi == 1 ]] && echo atspi || echo none)
if [[ $atspi == 1 ]]; then
  dir=$(cd "$(dirname "$0")" && pwd)
  export PYTHONPATH="$dir/atspi${PYTHONPATH:+:$PYTHONPATH}"
  dbus-run-session -- "$dir/atspi-session.sh" "$@"
else
  "$@"
fi
