#!/usr/bin/env bash
# Longer fuzzing: each target for the given seconds (default 300) with the
# given number of worker processes (default 2). A crash does not stop the
# run: every failing input is kept in build-fuzz/findings/<target>/, and
# the script lists them at the end and fails if there are any. The working
# corpus in build-fuzz/tests/fuzz/work/<target>/ grows from run to run.
set -euo pipefail
seconds=${1:-300}
workers=${2:-2}
source "$(dirname "$0")/fuzz-build.sh"
status=0
for name in "${fuzz_targets[@]}"; do
  work=$build/tests/fuzz/work/$name
  findings=$build/findings/$name
  mkdir -p "$work" "$findings"
  case $name in builder) max_len=70000 ;; key_decoder) max_len=4096 ;; *) max_len=8192 ;; esac
  echo "== fuzzing $name for ${seconds}s with $workers workers"
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -fork="$workers" -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 -max_len="$max_len" \
    -artifact_prefix="$findings/" "$work" "$root/tests/fuzz/corpus/$name" \
    >"$build/findings/$name.log" 2>&1 || true
  grep -E "^#[0-9]+" "$build/findings/$name.log" | tail -1 || true
  found=$(find "$findings" -type f | wc -l)
  echo "   $found failing inputs kept in $findings"
  [ "$found" -eq 0 ] || status=1
done
exit $status
