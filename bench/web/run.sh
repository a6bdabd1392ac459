#!/usr/bin/env bash
# Builds the web pages and measures them in Chromium: page sizes, load to
# first frame, key to updated screen. Writes bench/web/RESULTS.md and prints
# it. Needs `npm ci` in tests/web (run-tests.sh does it).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pagina_web_stub pagina1_html pagina2_html pagina3_html
[ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund)
node bench/web/web_bench.js "$build" bench/web/RESULTS.md
