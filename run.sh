#!/usr/bin/env bash
# Builds the program and starts it, optionally with a deck to open.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target vandrel-presentation
exec build/bin/vandrel-presentation "$@"
