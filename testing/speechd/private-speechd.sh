#!/usr/bin/env bash
# Runs a command against a private speech-dispatcher whose only output module
# writes every spoken text, plus a line end, to a capture file instead of
# speaking it. Nothing of the user's own speech setup is touched.
#
#   private-speechd.sh [--delay SECONDS] [CAPTURE_FILE] -- command [args...]
#
# The command sees SPEECHD_ADDRESS (the private socket) and
# SPEECH_CAPTURE_FILE (the capture file, emptied before the command starts).
# --delay makes each message take that long after it is written, so tests can
# see speech cut off by a later message. The script's exit code is the
# command's.
set -euo pipefail

delay=0
capture=""
while [[ $# -gt 0 && "$1" != "--" ]]; do
  case "$1" in
    --delay) delay="${2:?--delay needs a number of seconds}"; shift 2 ;;
    *) [[ -z "$capture" ]] || { echo "private-speechd.sh: unexpected argument $1" >&2; exit 2; }
       capture="$1"; shift ;;
  esac
done
[[ "${1:-}" == "--" ]] || { echo "usage: private-speechd.sh [--delay S] [CAPTURE_FILE] -- command..." >&2; exit 2; }
shift
[[ $# -gt 0 ]] || { echo "private-speechd.sh: no command given" >&2; exit 2; }
[[ "$delay" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "private-speechd.sh: bad delay $delay" >&2; exit 2; }
command -v speech-dispatcher >/dev/null || { echo "private-speechd.sh: speech-dispatcher is not installed" >&2; exit 2; }

# A short folder name keeps the socket path under the 108-byte limit.
tmp=$(mktemp -d /tmp/vpsd.XXXXXX)
server=""
watcher=""
cleanup() {
  [[ -z "$watcher" ]] || kill "$watcher" 2>/dev/null || true
  if [[ -n "$server" ]]; then
    kill -TERM "$server" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

[[ -n "$capture" ]] || capture="$tmp/capture.txt"
mkdir -p "$(dirname "$capture")"
capture=$(cd "$(dirname "$capture")" && pwd)/$(basename "$capture")
: > "$capture"

sock="$tmp/sock"
conf="$tmp/conf"
home="$tmp/home"
mkdir -p "$conf/modules" "$conf/clients" "$home" "$tmp/log" "$tmp/run"
rm -f "$sock"

# The server opens its audio output even though the capture module never plays
# anything; a null ALSA device keeps it from needing a sound card.
printf 'pcm.!default { type null }\n' > "$home/.asoundrc"

cat > "$conf/speechd.conf" <<EOF
LogLevel 4
LogDir "$tmp/log"
DisableAutoSpawn
AudioOutputMethod "alsa"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
DefaultLanguage "en"
EOF

# The module runs the command through sh with \$DATA replaced by the text, its
# single quotes already escaped for a single-quoted shell word. A control
# character as the only sentence delimiter and a huge chunk length keep each
# message in one piece, and nothing is stripped, so the file holds the text
# word for word.
if [[ "$delay" == 0 ]]; then
  synth="{ printf %s \\'\$DATA\\'; echo; } >> '$capture'"
else
  synth="{ printf %s \\'\$DATA\\'; echo; } >> '$capture'; exec sleep $delay"
fi
cat > "$conf/modules/capture.conf" <<EOF
GenericExecuteSynth "$synth"
GenericMaxChunkLength 1000000
GenericDelimiters "$(printf '\037')"
GenericStripPunctChars "$(printf '\037')"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "capture"
DefaultVoice "capture"
EOF

start_server() {
  rm -f "$sock"
  env HOME="$home" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" TMPDIR="$tmp" \
    speech-dispatcher -s -t 0 -c unix_socket -S "$sock" -C "$conf" \
      -P "$tmp/run/speechd.pid" -L "$tmp/log" \
      </dev/null >>"$tmp/log/server.out" 2>&1 &
  server=$!
  for _ in $(seq 200); do
    [[ -S "$sock" ]] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  # The socket alone is not enough: the server can still die while it starts
  # its module. It must answer one client before the command gets it.
  [[ -S "$sock" ]] && python3 - "$sock" <<'PY' 2>/dev/null
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(b"QUIT\r\n")
sys.exit(0 if s.recv(3) == b"231" else 1)
PY
}

# Rarely, speech-dispatcher crashes while it starts; a fresh one is tried.
started=""
for attempt in 1 2 3; do
  if start_server; then started=1; break; fi
  echo "private-speechd.sh: speech-dispatcher did not answer (attempt $attempt)" >&2
  kill -KILL "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
done
if [[ -z "$started" ]]; then
  echo "private-speechd.sh: speech-dispatcher did not start" >&2
  cat "$tmp/log/server.out" "$tmp"/log/*.log >&2 2>/dev/null || true
  exit 1
fi
# Should this script be killed outright, its server must not live on.
self=$$
( trap - EXIT; while kill -0 "$self" 2>/dev/null; do sleep 1; done
  kill -TERM "$server" 2>/dev/null; sleep 1; kill -KILL "$server" 2>/dev/null; rm -rf "$tmp" ) \
  </dev/null >/dev/null 2>&1 &
watcher=$!

export SPEECHD_ADDRESS="unix_socket:$sock"
export SPEECH_CAPTURE_FILE="$capture"
rc=0
"$@" || rc=$?
exit "$rc"
