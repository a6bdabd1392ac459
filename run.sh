#!/usr/bin/env bash
# Builds in build/ what the README's examples use (the terminal viewers
# PAGINA1-3, the DOS viewers, the image builder and every viewer stub whose
# toolchain is installed, with the web and Windows viewers), then starts
# PAGINA1 in this terminal, in the folder it was run from.
#
# The terminal's size is checked first; the first build says what it is
# doing and shows its progress; a build with nothing to do says nothing.
set -euo pipefail
project=$(cd "$(dirname "$0")" && pwd)
build=$project/build
me=run.sh

# The PC screen's size, from the one header that defines it; on a terminal
# one row short the viewer leaves the banner out.
screen_number() {
  sed -n "s/^constexpr int $1 = \([0-9]*\);.*/\1/p" "$project/console/pc_screen.h"
}
min_columns=$(screen_number screen_columns)
min_rows=$(($(screen_number screen_rows) - 1))

say() { printf '%s: %s\n' "$me" "$*"; }

# The size of the terminal the viewer will show on, as "ROWS COLUMNS", or
# nothing when there is none.
terminal_size() {
  { stty size </dev/tty; } 2>/dev/null || true
}

check_terminal() {
  local size rows columns
  size=$(terminal_size)
  if [ -z "$size" ]; then
    say "there is no terminal to show the viewer on; run $0 in a terminal window" >&2
    exit 1
  fi
  read -r rows columns <<<"$size"
  if [ "$columns" -lt $min_columns ] || [ "$rows" -lt $min_rows ]; then
    say "the terminal has $columns columns and $rows rows, too few for the viewer:" >&2
    say "make the window at least $min_columns columns by $min_rows rows, then run $0 again" >&2
    exit 1
  fi
}

install_missing_tools() {
  local missing=() sudo=""
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v make >/dev/null || missing+=(make)
  command -v nasm >/dev/null || missing+=(nasm)
  [ ${#missing[@]} -eq 0 ] && return
  say "installing ${missing[*]} with apt-get"
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}"
}

# One line that the next overwrites, on a terminal; nothing elsewhere.
progress() {
  [ -t 1 ] && printf '\r\033[K%.79s' "$1"
  return 0
}

# Shows each step a build reports ("[ 45%] Compiling ...") on one progress
# line, announcing the first with $announce when it is set; the lines of
# targets found up to date show nothing.
show_progress() {
  local line announce=$1
  while IFS= read -r line; do
    case $line in
      *"Built target "* | "" | *"Entering directory"* | *"Leaving directory"*) continue ;;
    esac
    if [ -n "$announce" ]; then
      say "$announce"
      announce=""
    fi
    progress "$line"
  done
  progress ""
}

# Runs a build command with its output in the log and its progress shown;
# on failure shows the log and stops.
run_quietly() {
  local log=$1 announce=$2 status
  shift 2
  set +e
  "$@" 2>&1 | tee "$log" | show_progress "$announce"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    say "the build failed (exit status $status); its output is above and in $log" >&2
    exit 1
  fi
}

# Whether the last configuring missed a program (its cache entry is
# NOTFOUND) that is there now, one of the commands named.
found_since() {
  local entry=$1 command
  shift
  grep -q "^$entry:[A-Z]*=.*NOTFOUND" "$build/CMakeCache.txt" || return 1
  for command; do
    command -v "$command" >/dev/null && return 0
  done
  return 1
}

# Whether a toolchain that the last configuring did not find is there now:
# the web build's (clang, wasm-ld, wasm-opt, zlib) or the Windows build's.
toolchain_added() {
  found_since PAGINA_WASM_CLANG clang-14 clang || found_since PAGINA_WASM_LD wasm-ld-14 wasm-ld ||
    found_since PAGINA_WASM_OPT wasm-opt || found_since PAGINA_MINGW_CXX x86_64-w64-mingw32-g++ ||
    { grep -q '^ZLIB_INCLUDE_DIR:PATH=.*NOTFOUND' "$build/CMakeCache.txt" && [ -f /usr/include/zlib.h ]; }
}

# What the first build made, and the builds it could not make.
report_built() {
  local made="pagina-build, PAGINA1-3" folder
  for folder in dos web windows; do
    [ -d "$build/$folder" ] && compgen -G "$build/$folder/PAGINA1.*" >/dev/null && made+=", $folder/"
  done
  say "built in build/: $made"
  [ -f "$build/web/pagina-web-stub.html" ] ||
    say "no web build: it needs clang-14, lld, binaryen and zlib1g-dev (install them, then run $0 again)"
  [ -f "$build/windows/pagina-viewer-stub.exe" ] ||
    say "no Windows build: it needs g++-mingw-w64-x86-64 (install it, then run $0 again)"
  say "starting PAGINA1 (Esc quits)"
}

check_terminal
install_missing_tools

# A build stopped (Ctrl+C) or failed leaves no progress line behind.
trap 'progress ""' EXIT
mkdir -p "$build"
log=$build/run.sh.log
configured=""
if [ ! -f "$build/CMakeCache.txt" ]; then
  configured=yes
  say "building the viewer, about half a minute the first time..."
  progress "configuring in build/"
  run_quietly "$log" "" cmake -S "$project" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPAGINA_TESTS=OFF
elif toolchain_added; then
  configured=yes
  say "adding the builds whose toolchains are now installed"
  run_quietly "$log" "" cmake -S "$project" -B "$build"
fi
if [ -n "$configured" ]; then
  run_quietly "$log" "" cmake --build "$build" --target pagina_deliverables -j"$(nproc)"
  report_built
else
  run_quietly "$log" "bringing the build up to date" \
    cmake --build "$build" --target pagina_deliverables -j"$(nproc)"
fi
exec "$build/PAGINA1"
