#!/bin/sh
# run-tests.sh's closing line from real ctest logs: a project of its own
# with a test that passes, one that is skipped, one that fails and one
# that is disabled, run twice (as run-tests.sh runs several suites), and
# an empty run.
#   test_summary_test.sh CMAKE CTEST SUMMARY_AWK
set -eu
cmake=$1 ctest=$2 summary=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/project"
cat >"$dir/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(summary NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "exit 0")
add_test(NAME "skipped.one" COMMAND sh -c "exit 77")
set_tests_properties("skipped.one" PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME fails COMMAND sh -c "exit 1")
add_test(NAME disabled COMMAND sh -c "exit 0")
set_tests_properties(disabled PROPERTIES DISABLED ON)
CMAKE
"$cmake" -S "$dir/project" -B "$dir/build" >/dev/null
(cd "$dir/build" && "$ctest" -j2 >"$dir/log" 2>&1) || true
(cd "$dir/build" && "$ctest" -j2 >>"$dir/log" 2>&1) || true
shown=$(awk -f "$summary" "$dir/log")
expected='skipped: skipped.one
skipped: skipped.one
total: 2 passed, 2 failed, 2 skipped'
if [ "$shown" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\nfrom the log:\n' "$expected" "$shown"
  cat "$dir/log"
  exit 1
fi
shown=$(awk -f "$summary" /dev/null)
[ "$shown" = "total: 0 passed, 0 failed, 0 skipped" ] || { echo "an empty log gave: $shown"; exit 1; }
echo "$expected"
