#!/usr/bin/env bash
# Inside a private session bus: start the accessibility bus, then the command.
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
trap 'kill $launcher 2>/dev/null || true' EXIT
# The launcher takes its name once the accessibility bus runs; asking the bus
# itself before then would start a second launcher.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 200); do
  owned && break
  sleep 0.05
done
owned || echo "atspi-session.sh: the accessibility bus did not start within 10 s" >&2
"$@"
