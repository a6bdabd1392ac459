#!/bin/sh
# Makes docs/pagina3.png, the README's picture of the showcase: build/PAGINA3
# runs in a pseudo-terminal read by a terminal emulator (libvterm, through
# the test harness's pagina_screen_dump), and its screen is drawn as a PNG
# with the PC's colours. Needs python3-pil and fonts-dejavu-core.
#
#   tools/make_screenshot.sh [BUILD_DIR] [KEY...]     (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
dump=$(mktemp)
trap 'rm -f "$dump"' EXIT
"$build/tests/builder/pagina_screen_dump" "$build/PAGINA3" "$@" > "$dump"
/usr/bin/python3 "$here/screen_to_png.py" "$dump" "$here/../docs/pagina3.png"
echo "wrote $here/../docs/pagina3.png"
