# The closing line of run-tests.sh, from the logs of its ctest runs: their
# "N tests failed out of M", summed, with the tests ctest lists as skipped
# (which it counts as passed) each named on a line above it and counted
# apart:
#
#   skipped: NAME
#   total: N passed, N failed, K skipped
/tests failed out of/ { failed += $(NF-5); total += $NF }
/^The following tests did not run:/ { listing = 1; next }
listing && /\(Skipped\)$/ {
    sub(/^[ \t]*[0-9]+ - /, "")
    sub(/ \(Skipped\)$/, "")
    skipped[++k] = $0
    next
}
listing && /^[ \t]/ { next }
{ listing = 0 }
END {
    for (i = 1; i <= k; i++) printf "skipped: %s\n", skipped[i]
    printf "total: %d passed, %d failed, %d skipped\n", total - failed - k, failed, k
}
