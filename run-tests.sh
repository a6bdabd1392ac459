#!/usr/bin/env bash
# Installs what the tests need, builds everything (terminal viewers, DOS
# viewers, web pages, the image builder), and runs every test: the normal build, then
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

packages=(cmake g++ make libgtest-dev tmux libvterm-dev dosbox libunicorn-dev nasm
          clang-14 libclang-rt-14-dev less python3 cups cups-client
          g++-mingw-w64-x86-64 wine wine64 lld binaryen zlib1g-dev chromium
          firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth xterm screen xdotool
          x11-apps imagemagick ninja-build lintian fakeroot dpkg-dev file
          kitty-terminfo)
need=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
# node and npm for the web tests: Debian's, unless a node with its npm is there.
command -v npm >/dev/null || need+=(nodejs npm)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# playwright-core for the web tests, from the lock file (it drives the
# chromium package; no browser is downloaded).
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

echo "== build"
# Release: the optimised build users ship, so that every warning the
# optimiser finds stops the tests too.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPAGINA_TESTS=ON -DPAGINA_DOS=ON -DPAGINA_SANITIZE=OFF >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j"$jobs") | tee -a "$log"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DPAGINA_SANITIZE=ON -DPAGINA_TESTS=ON -DPAGINA_DOS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# The sanitizers instrument the host programs only: the DOS, Wine and
# browsers' runs test programs they do not reach, and ran above.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -LE 'dosbox|wine|chromium|firefox|webkit') | tee -a "$log"

echo "== fuzzing: each target 20 s under libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer"
tests/fuzz/run-bounded.sh 20 | tee -a "$log"

# One line for all three runs, the skipped tests named above it.
awk -f tests/test_summary.awk "$log"
