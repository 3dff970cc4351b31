#!/usr/bin/env bash
# Runs one GoogleTest program under Wine for CTest and passes it only for a complete run: exit
# code 0 and a written XML result that lists no failure. A program that crashed or quit early
# writes no result, whatever its exit code (under Wine a crash can end a process with code 0);
# one that hangs is stopped after VEMO_TEST_TIME_LIMIT seconds (default 1200, room for a share of
# the frame tests on a two-core machine; CTest's own limit is only a backstop behind it), and the
# test it was in is named.
# The output goes through a file, so that a program the test started and left running cannot
# hold CTest's output pipe open.
# --gtest_brief=1 is not handed to the program: it runs with its full output, of which only the brief
# part is shown, so that the test a hung program was in can still be named.
source "$(dirname "$0")/wine-env.sh"
limit=${VEMO_TEST_TIME_LIMIT:-1200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xml=$work/result.xml
# Without --foreground, timeout stops the whole process group: a program that hangs and what it
# started.
brief=0
args=()
for a in "$@"; do
  if [ "$a" = "--gtest_brief=1" ]; then brief=1; else args+=("$a"); fi
done
timeout -k 10 "$limit" "$WINE" "${args[@]}" "--gtest_output=xml:Z:${xml//\//\\}" >"$work/output" 2>&1 </dev/null
rc=$?
if [ $brief = 1 ]; then
  # What the brief mode leaves out: the start and end of every test that passed, and the banners.
  grep -av -E '^\[ +(RUN|OK) +\]|^\[(-+|=+)\]|^\[ +PASSED +\]|^Note: Google Test filter|^$' "$work/output"
else
  cat "$work/output"
fi

fail() {
  echo "wine-test: FAILED: $*"
  exit 1
}
# The last test that started and did not end is the one the program hung or ended in.
say_where() {
  last=$(grep -a -E '^\[ +(RUN|OK|FAILED) +\]' "$work/output" | tail -n 1)
  case "$last" in
    "[ RUN"*) echo "wine-test: the program was in ${last#*] } when it $1" ;;
    *) echo "wine-test: the program was between tests when it $1 (last: ${last:-none})" ;;
  esac
}
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  say_where "was stopped"
  fail "no end within $limit s (the program hung and was stopped)"
fi
summary=$(grep -o '<testsuites [^>]*>' "$xml" 2>/dev/null | head -n 1)
if [ -z "$summary" ]; then
  say_where "ended"
  fail "no test result written (exit code $rc): the program crashed or quit before the end of its tests"
fi
count() { sed -n "s/.* $1=\"\\([0-9]*\\)\".*/\\1/p" <<<"$summary"; }
failures=$(count failures)
errors=$(count errors)
if [ "${failures:-x}" != 0 ] || [ "${errors:-x}" != 0 ]; then
  fail "the result lists ${failures:-?} failed and ${errors:-?} broken tests (exit code $rc)"
fi
if [ $rc -ne 0 ]; then
  fail "exit code $rc after a complete result"
fi
exit 0
