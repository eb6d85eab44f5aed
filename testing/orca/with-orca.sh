#!/usr/bin/env bash
# Runs a command (an Orca walk) in a session of its own: a private home and
# XDG folders (Orca turns accessibility on in the settings store and writes
# its own settings), then a private display with a window manager, session
# bus and accessibility bus (with-display.sh --atspi --wm). The command finds
# its scratch folder in
# VP_ORCA_WORK and the session helpers of this folder on PYTHONPATH.
# The scratch folder (what was said, Orca's debug log, the speech server's
# log) is kept when the command fails, or always with VP_ORCA_KEEP set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/vporca.XXXXXX)
cleanup() {
  local rc=$?
  if [[ $rc -ne 0 && $rc -ne 77 || -n "${VP_ORCA_KEEP:-}" ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
export XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=memory VP_ORCA_WORK="$work/session"
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
"$here/../with-display.sh" --atspi --wm "$@"
