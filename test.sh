#!/usr/bin/env bash
# Builds everything and runs every test. GUI tests start their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)

# The document layer again, under AddressSanitizer/UBSan, with a bounded fuzz run.
if [[ -x scripts/doc-checks.sh ]]; then
  scripts/doc-checks.sh
fi

cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
