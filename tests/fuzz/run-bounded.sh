#!/usr/bin/env bash
# Fuzzes every target for a short, bounded time (default 20 seconds each,
# or the first argument), from its seed corpus, then runs its saved
# regressions; fails on any crash, sanitizer report or broken check.
set -euo pipefail
fuzz_seconds=${1:-20}
source "$(dirname "$0")/fuzz-build.sh"
(cd "$build" && ctest --output-on-failure -L fuzz -j"$(nproc)")
