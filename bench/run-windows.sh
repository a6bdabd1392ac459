#!/usr/bin/env bash
# Builds the terminal and Windows viewers of the user's guide and the
# Windows benchmark, then measures both, the Windows one under Wine (in a
# Wine prefix of the benchmark's own). Writes build/bench/WINDOWS-RESULTS.md and
# prints the table.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j8 --target bench-windows
