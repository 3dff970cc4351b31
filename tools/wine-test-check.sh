#!/usr/bin/env bash
# Checks tools/wine-test.sh with a stand-in test program (tests/standins/HarnessStandin): only a
# complete, clean run passes, a program ended from outside mid-run fails, and a program left
# running by a test does not keep the runner's output open.
set -u
here=$(cd "$(dirname "$0")" && pwd)
standin=$1
work=$(mktemp -d)
trap 'touch "$work/stop"; sleep 1; rm -rf "$work"' EXIT
bad=0

# mode, expected result of the runner (pass or fail)
cases=(
  "pass pass"
  "fail fail"
  "crash fail"
  "quit fail"
  "hang fail"
  "linger pass"
)
for c in "${cases[@]}"; do
  read -r mode want <<<"$c"
  # The output is read through a pipe, as CTest reads it; 120 s bound a runner that never ends.
  output=$( (VEMO_TEST_TIME_LIMIT=30 timeout 120 bash "$here/wine-test.sh" "$standin" "$mode" "Z:${work//\//\\}"
             echo $? >"$work/rc") | cat)
  rc=$(cat "$work/rc")
  # The folder the runner keeps of a failed run: these fail on purpose.
  kept=$(sed -n 's/^wine-test: what the run left is kept in //p' <<<"$output")
  [ -n "$kept" ] && rm -rf "$kept"
  got=fail
  [ "$rc" -eq 0 ] && got=pass
  if [ "$got" != "$want" ]; then
    echo "wine-test-check: mode $mode: expected $want, got $got (runner exit $rc)"
    bad=1
  elif [ "$mode" = linger ] && [ ! -e "$work/alive" ]; then
    # The pipe closed only when the lingering copy ended: it held the runner's output.
    echo "wine-test-check: mode linger: the output stayed open until the program left running ended"
    bad=1
  fi
  [ $bad -ne 0 ] && { echo "$output" | sed 's/^/    /'; break; }
done
# A program ended from outside in the middle of a test (as a test run's end of the Wine server
# once ended a program run beside it) fails, and the test it was in is named. Only the program's
# own process is ended: the child of the runner's timeout.
descendant_named() {  # pid, command name: the first descendant of pid with that name
  local kids
  kids=$(ps -o pid= --ppid "$1" 2>/dev/null)
  for k in $kids; do
    [ "$(ps -o comm= -p "$k")" = "$2" ] && { echo "$k"; return; }
    descendant_named "$k" "$2" && return
  done
  return 1
}
if [ $bad -eq 0 ]; then
  VEMO_TEST_TIME_LIMIT=120 bash "$here/wine-test.sh" "$standin" block "Z:${work//\//\\}" >"$work/output" 2>&1 &
  runner=$!
  for _ in $(seq 600); do [ -e "$work/running" ] && break; sleep 0.1; done
  limiter=$(descendant_named $runner timeout)
  [ -n "$limiter" ] && pkill -KILL -P "$limiter"
  wait $runner
  rc=$?
  kept=$(sed -n 's/^wine-test: what the run left is kept in //p' "$work/output")
  [ -n "$kept" ] && rm -rf "$kept"
  if [ ! -e "$work/running" ] || [ -z "$limiter" ] || [ $rc -eq 0 ] ||
     ! grep -q "was in HarnessStandin.Second when it was ended" "$work/output"; then
    echo "wine-test-check: a program ended from outside mid-run was not reported as failed in its test (exit $rc)"
    sed 's/^/    /' "$work/output"
    bad=1
  fi
fi
[ $bad -eq 0 ] && echo "wine-test-check: all ${#cases[@]} cases and the program ended from outside as expected"
exit $bad
