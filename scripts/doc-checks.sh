#!/usr/bin/env bash
# The document layer alone: a clang build under AddressSanitizer/UBSan with its
# tests (LibreOffice left out), then a bounded fuzz run seeded from the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANDREL_DOC_ONLY=ON -DVANDREL_SANITIZE=ON -DVANDREL_FUZZ=ON -DVANDREL_BENCH=OFF
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600 -E vpdoc_office_test

seeds=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$seeds" "$work"' EXIT
corpus=${VANDREL_CORPUS:-../shared/corpus}
if [[ -d "$corpus" ]]; then
  find "$corpus" -maxdepth 1 -type f \( -name '*.ppt?' -o -name '*.pot?' -o -name '*.pps?' \) -exec cp {} "$seeds"/ \;
  # Slide and chart XML too: the target puts inputs that are no zip into a deck
  # as its first slide, or as its chart when they hold a chart.
  for deck in "$seeds"/*; do
    for pattern in '^ppt/slides/slide[0-9]+\.xml$' '^ppt/charts/chart[0-9]+\.xml$'; do
      members=$(unzip -Z1 "$deck" 2>/dev/null | grep -E "$pattern" || true)
      for member in $(printf '%s\n' "$members" | sed -n '1,3p'); do
        unzip -p "$deck" "$member" > "$seeds/$(basename "$deck").$(basename "$member")" 2>/dev/null || true
      done
    done
  done
else
  echo "doc-checks: no corpus at $corpus; fuzzing without seeds"
fi
"$build"/bin/vpdoc_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4000000 -timeout=30 \
  -rss_limit_mb=4096 -malloc_limit_mb=3072 -artifact_prefix="$build/fuzz-" "$work" "$seeds"
