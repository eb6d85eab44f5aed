#!/usr/bin/env bash
# Inside a private session bus: start the accessibility bus, then the command.
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
trap 'kill $launcher 2>/dev/null || true' EXIT
sleep 0.5
"$@"
