#!/usr/bin/env bash
# Runs one GoogleTest program under Wine for CTest, or by hand, and passes it only for a complete
# run: exit code 0 and a written XML result that lists no failure. A program that crashed, quit
# early or was ended from outside writes no result, whatever its exit code (under Wine a crash can
# end a process with code 0, and so does the end of its server); one that hangs is stopped after
# VEMO_TEST_TIME_LIMIT seconds (default 1200, room for a share of the frame tests on a two-core
# machine; CTest's own limit is only a backstop behind it), and the test it was in is named.
# Run by hand (bash tools/wine-test.sh build/x64/view_tests.exe --gtest_filter='Foo.*'), it waits
# for its turn on the Wine prefix (tools/wine-turn.sh), so that a test run's server cannot end it.
# Each run gets a folder of its own under build/test-runs, a fresh name never used before, which
# the program takes as its temporary folder (VEMO_TEST_TEMP, see tests/support): nothing a run
# leaves there meets a later run. It is removed when the run passes and kept, and named, when it
# fails.
# The program runs from a program folder of its own in there, a copy of the folder it was built in,
# and with that as its current folder (as CTest starts it in the build folder). The editor keeps
# its settings below its program folder ("users\<user name>\": log, histories, Vemo.ini, the
# single-instance hand-over), and tests put programs and files beside themselves: run from the
# shared build folder, programs run side by side disturbed each other there (the first report of
# any process starts a new "log.txt", emptying the one another test waits on), and a run met what
# an earlier one had left.
# The output goes through a file, so that a program the test started and left running cannot
# hold CTest's output pipe open.
# --gtest_brief=1 is not handed to the program: it runs with its full output, of which only the brief
# part is shown, so that the test a hung program was in can still be named.
source "$(dirname "$0")/wine-env.sh"
if [ "${VEMO_WINE_TURN:-}" != "$WINEPREFIX" ]; then
  exec bash "$top/tools/wine-turn.sh" bash "$0" "$@"
fi
limit=${VEMO_TEST_TIME_LIMIT:-1200}
mkdir -p "$top/build/test-runs" || exit 1
name=$(basename "$1" .exe)
work=$(mktemp -d "$top/build/test-runs/${name:-run}-XXXXXXXX") || exit 1
mkdir "$work/temp"
# The copy holds the built programs and libraries beside the test program and the folders the
# programs and tests look up there: the stand-ins, ctags and what ships with the editor (its file
# types and skins, which a new settings folder starts from). Programs are hard links, cheap and
# never written; the shipped settings are real copies, small, which a run may change. Nothing
# else comes along: the settings and the folders earlier runs made there stay behind.
program=$1
if [ -f "$program" ]; then
  built=$(cd "$(dirname "$program")" && pwd)
  own=$work/program
  mkdir "$own" || exit 1
  link() { cp -al "$@" "$own/" 2>/dev/null || cp -a "$@" "$own/"; }
  for f in "$built"/*.exe "$built"/*.dll; do
    [ -f "$f" ] && { link "$f" || exit 1; }
  done
  for d in standins ctags; do
    [ -d "$built/$d" ] && { link "$built/$d" || exit 1; }
  done
  for d in Format resources; do
    [ -d "$built/$d" ] && { cp -R "$built/$d" "$own/" || exit 1; }
  done
  program=$own/$(basename "$program")
  cd "$own" || exit 1
fi
passed=0
trap '[ $passed = 1 ] && rm -rf "$work"' EXIT
xml=$work/result.xml
winpath() { echo "Z:${1//\//\\}"; }
# Without --foreground, timeout stops the whole process group: a program that hangs and what it
# started.
brief=0
args=()
for a in "${@:2}"; do
  if [ "$a" = "--gtest_brief=1" ]; then brief=1; else args+=("$a"); fi
done
started=$SECONDS
VEMO_TEST_TEMP=$(winpath "$work/temp") timeout -k 10 "$limit" "$WINE" "$program" "${args[@]}" "--gtest_output=xml:$(winpath "$xml")" \
  >"$work/output" 2>&1 </dev/null
rc=$?
took=$((SECONDS - started))
if [ $brief = 1 ]; then
  # What the brief mode leaves out: the start and end of every test that passed, and the banners.
  grep -av -E '^\[ +(RUN|OK) +\]|^\[(-+|=+)\]|^\[ +PASSED +\]|^Note: Google Test filter|^$' "$work/output"
else
  cat "$work/output"
fi

fail() {
  echo "wine-test: FAILED: $*"
  echo "wine-test: what the run left is kept in $work"
  exit 1
}
# The last test that started and did not end is the one the program hung or ended in (its name
# without the CR that Wine's console output may end the line with).
say_where() {
  last=$(grep -a -E '^\[ +(RUN|OK|FAILED) +\]' "$work/output" | tr -d '\r' | tail -n 1)
  case "$last" in
    "[ RUN"*) echo "wine-test: the program was in ${last#*] } when it $1" ;;
    *) echo "wine-test: the program was between tests when it $1 (last: ${last:-none})" ;;
  esac
}
# timeout says 124, or 137 when the program outlived the TERM; a 137 or other signal before the
# limit came from outside.
if [ $rc -eq 124 ] || { [ $rc -eq 137 ] && [ $took -ge "$limit" ]; }; then
  say_where "was stopped"
  fail "no end within $limit s (the program hung and was stopped)"
fi
if [ $rc -gt 128 ]; then
  say_where "was ended"
  fail "the program was ended from outside (signal $((rc - 128))) after $took s"
fi
# A result cut off while it was written (the program ended mid-write) lacks its closing tag.
summary=$(grep -o '<testsuites [^>]*>' "$xml" 2>/dev/null | head -n 1)
if [ -z "$summary" ] || ! grep -q '</testsuites>' "$xml"; then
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
passed=1
exit 0
