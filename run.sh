#!/usr/bin/env bash
# Builds the terminal viewer PAGINA1, the image builder and the terminal and
# DOS viewer stubs (so that the README's pagina-build examples, --dos included, work),
# then starts PAGINA1 in this terminal.
set -euo pipefail
cd "$(dirname "$0")"

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
command -v nasm >/dev/null || missing+=(nasm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -DPAGINA_TESTS=OFF -DPAGINA_DOS=ON >/dev/null
cmake --build build --target pagina1 pagina-build pagina_shipped_stub pagina_dos_stub -j"$(nproc)" >/dev/null
exec build/PAGINA1
