#!/usr/bin/env bash
# Builds the viewers of the user's guide and of the long, wide and blank
# lines, and the benchmark, then measures the bytes and times of the viewer
# (16 ANSI colours and 24-bit colour) and of less on the same documents.
# Writes the figures to the build tree's bench/RESULTS.md (build/ unless
# BUILD_DIR says otherwise) and prints them; bench/RESULTS.md in the
# sources is a run's figures copied by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DPAGINA_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pagina-bench pagina1 bench_lines
"$build/bench/pagina-bench" "$@" "$build/bench/RESULTS.md" \
  "$build/PAGINA1" images/PAGINA1.TXT printer \
  "$build/bench/LINES" bench/LINES.TXT needle
