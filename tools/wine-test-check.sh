#!/usr/bin/env bash
# Checks tools/wine-test.sh with a stand-in test program (tests/standins/HarnessStandin): only a
# complete, clean run passes, and a program left running by a test does not keep the runner's
# output open.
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
[ $bad -eq 0 ] && echo "wine-test-check: all ${#cases[@]} cases as expected"
exit $bad
