#!/usr/bin/env bash
# Checks the private speech server harness that speech tests run under:
# what it exports, that it captures, that it passes on the exit code and that
# it leaves no server behind.
set -uo pipefail
harness="$1"
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Exit code of the command comes back.
"$harness" "$work/a.txt" -- bash -c 'exit 7'
[[ $? == 7 ]] || fail "exit code not passed on"

# Environment, capture file emptied at start, socket live during the command.
echo "stale" > "$work/b.txt"
"$harness" "$work/b.txt" -- bash -c '
  [[ "$SPEECHD_ADDRESS" == unix_socket:* ]] || exit 11
  [[ -S "${SPEECHD_ADDRESS#unix_socket:}" ]] || exit 12
  [[ -f "$SPEECH_CAPTURE_FILE" && ! -s "$SPEECH_CAPTURE_FILE" ]] || exit 13
  echo "${SPEECHD_ADDRESS#unix_socket:}" > "'"$work"'/sock"
  spd-say -l en -w "Ça va? It'"'"'s 100% \"ok\". Yes!" || exit 14
  exit 0'
rc=$?
[[ $rc == 0 ]] || fail "environment check exited $rc"
expected="Ça va? It's 100% \"ok\". Yes!"
[[ "$(cat "$work/b.txt")" == "$expected" ]] || fail "capture holds '$(cat "$work/b.txt")'"

# The server is gone and its folder removed once the command has ended.
sock=$(cat "$work/sock" 2>/dev/null || true)
[[ -n "$sock" && ! -e "$sock" && ! -e "$(dirname "$sock")" ]] || fail "server folder left behind: $sock"
if [[ -n "$sock" ]] && pgrep -f -- "-S $sock" >/dev/null; then fail "server still running"; fi

# Without a capture file name one is made and exported.
"$harness" -- bash -c 'spd-say -l en -w "auto"; [[ "$(cat "$SPEECH_CAPTURE_FILE")" == auto ]]'
[[ $? == 0 ]] || fail "automatic capture file"

# Two servers side by side do not share anything.
"$harness" "$work/p1.txt" -- spd-say -l en -w "one" &
p1=$!
"$harness" "$work/p2.txt" -- spd-say -l en -w "two" &
p2=$!
wait $p1; wait $p2
[[ "$(cat "$work/p1.txt")" == one && "$(cat "$work/p2.txt")" == two ]] || fail "parallel servers mixed"

# Usage errors.
"$harness" "$work/c.txt" 2>/dev/null; [[ $? == 2 ]] || fail "missing -- accepted"
"$harness" "$work/c.txt" -- 2>/dev/null; [[ $? == 2 ]] || fail "missing command accepted"
"$harness" --delay x -- true 2>/dev/null; [[ $? == 2 ]] || fail "bad delay accepted"

[[ $fails == 0 ]] && echo "harness OK"
exit $((fails > 0))
