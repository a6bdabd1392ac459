#!/bin/sh
# Makes the tests' own Wine prefix afresh: once per test run, before the
# first test that runs a program under Wine. No display: Wine's console
# programs run headless in a pseudo-terminal. With a fourth argument, the
# devices LPT1, LPT2 and PRN of the prefix are files in that folder, so that
# a test can read what was printed to them.
set -eu
prefix=$1
wine_boot=$2
wine_server=$3
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= WAYLAND_DISPLAY=
if [ -d "$prefix" ]; then
  "$wine_server" -k 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$(dirname "$prefix")"
"$wine_boot" -i </dev/null >/dev/null 2>&1
"$wine_server" -w
test -f "$prefix/system.reg"
if [ $# -ge 4 ]; then
  mkdir -p "$4"
  for device in lpt1 lpt2 prn; do
    : >"$4/$device"
    ln -sfn "$4/$device" "$prefix/dosdevices/$device"
  done
fi
echo "Wine prefix ready: $prefix"
