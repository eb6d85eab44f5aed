#!/usr/bin/env bash
# Runs a command on a private Xvfb display (and, with --atspi, on a private
# session bus with the accessibility bus, and with the AT-SPI test helpers of
# testing/atspi on PYTHONPATH), so GUI tests can run in parallel.
set -euo pipefail
atspi=0
if [[ "${1:-}" == "--atspi" ]]; then atspi=1; shift; fi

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
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
export NO_AT_BRIDGE=$((1 - atspi))
export GTK_A11Y=$([[ $atspi == 1 ]] && echo atspi || echo none)
if [[ $atspi == 1 ]]; then
  dir=$(cd "$(dirname "$0")" && pwd)
  export PYTHONPATH="$dir/atspi${PYTHONPATH:+:$PYTHONPATH}"
  dbus-run-session -- "$dir/atspi-session.sh" "$@"
else
  "$@"
fi
