# Sourced by run-bounded.sh and run-long.sh: configures and builds the fuzz
# targets with clang, libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer in build-fuzz/ (the core and every library they link are
# instrumented for coverage as well).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${PAGINA_FUZZ_BUILD:-$root/build-fuzz}
fuzz_seconds=${fuzz_seconds:-10}
flags="-fsanitize=fuzzer-no-link"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" \
  -DPAGINA_FUZZ=ON -DPAGINA_SANITIZE=ON -DPAGINA_DOS=OFF \
  -DPAGINA_FUZZ_SECONDS="$fuzz_seconds" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pagina_fuzz_targets
fuzz_targets=()
for f in "$build"/tests/fuzz/*_fuzz; do
  [ -x "$f" ] && fuzz_targets+=("$(basename "$f" _fuzz)")
done
