#!/usr/bin/env bash
# Builds the web pages and measures them in Chromium: page sizes, load to
# first paint (in Firefox ESR too) and frame beside a plain <pre> page, idle
# work, key to updated screen. Writes BUILD/bench/web/RESULTS.md (bench/web/RESULTS.md is a copy
# taken by hand) and prints it. Needs `npm ci` in tests/web (run-tests.sh
# does it).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pagina_web_stub pagina1_html pagina2_html pagina3_html
[ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund)
mkdir -p "$build/bench/web"
node bench/web/web_bench.js "$build" "$build/bench/web/RESULTS.md"
