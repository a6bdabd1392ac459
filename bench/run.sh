#!/usr/bin/env bash
# Builds the viewer of the user's guide and the benchmark, then measures
# the bytes and times of the viewer and of less on the same document.
# Writes bench/RESULTS.md and prints the table.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pagina-bench pagina1
"$build/bench/pagina-bench" "$build/PAGINA1" images/PAGINA1.TXT bench/RESULTS.md
