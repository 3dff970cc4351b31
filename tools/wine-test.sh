#!/usr/bin/env bash
# Runs one test program under Wine for CTest. Its output goes through a file, so that a
# program the test started and left running cannot hold CTest's output pipe open.
source "$(dirname "$0")/wine-env.sh"
out=$(mktemp)
"$WINE" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
