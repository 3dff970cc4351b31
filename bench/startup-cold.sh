#!/usr/bin/env bash
# Cold start of Vemo.exe against a minimal Win32 program, in paired rounds within one run: before
# each start the program's own file is dropped from the system's file cache (dd's nocache advice,
# no rights needed), then StartupBench starts it once and times it until its window is visible and
# answers a message. The minimal program is a copy of StartupBench.exe, so that its file can be
# dropped too (a running program's file cannot). Wine's own libraries, shared by both, stay cached.
# Prints each round's figures and ratio, the medians, and the load.
#   xvfb-run -a bash bench/startup-cold.sh [rounds (5)] [earlier Vemo build]
# An earlier build (for a before/after comparison in the same hours) is started in each round too,
# in the place of the minimal program's turn; it must lie in the build folder beside Vemo.exe, so
# that both read the same settings.
# Needs the build with its benches (cmake --build build/x64 --target StartupBench) and the Wine
# prefix the tests use (bash tools/wineprefix.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
earlier=${2:-}
bench="$top/build/x64/bench/StartupBench.exe"
vemo="$top/build/x64/Vemo.exe"
for f in "$bench" "$vemo" ${earlier:+"$earlier"}; do
    if [ ! -f "$f" ]; then
        echo "$f is missing: build it first" >&2
        exit 1
    fi
done
source "$top/tools/wine-env.sh"
work=$(mktemp -d /tmp/vemo-startup-cold.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$bench" "$work/MinimalStart.exe"
winpath() { echo "Z:${1//\//\\}"; }
# Pages not yet written back cannot be dropped: the copy is written first.
drop() { sync "$1"; dd if="$1" iflag=nocache count=0 status=none; }
cached() { fincore --bytes --noheadings --output RES "$1" 2>/dev/null || echo "?"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One cold start; prints "ms MB".
start_cold() {
    local file=$1; shift
    drop "$file"
    echo "  $(basename "$file") cached before the start: $(cached "$file") bytes" >&2
    "$WINE" "$bench" --one "$(winpath "$file")" "$@" | tr -d '\r'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
minimals=() vemos=() ratios=() earliers=() earlierRatios=()
for round in $(seq 1 "$rounds"); do
    # The order alternates, so that neither program always comes first. A start that fails
    # leaves its figure empty: the round is reported as not measured and the others go on.
    e=
    if (( round % 2 )); then
        m=$(start_cold "$work/MinimalStart.exe" --minimal) || m=
        if [ -n "$earlier" ]; then e=$(start_cold "$earlier") || e=; fi
        v=$(start_cold "$vemo") || v=
    else
        v=$(start_cold "$vemo") || v=
        if [ -n "$earlier" ]; then e=$(start_cold "$earlier") || e=; fi
        m=$(start_cold "$work/MinimalStart.exe" --minimal) || m=
    fi
    mms=${m%% *} vms=${v%% *} ems=${e%% *}
    if [ -z "$mms" ] || [ -z "$vms" ] || { [ -n "$earlier" ] && [ -z "$ems" ]; }; then
        echo "round $round: a program could not be measured" >&2
        continue
    fi
    ratio=$(awk -v a="$vms" -v b="$mms" 'BEGIN { printf "%.2f", a / b }')
    line="round $round: minimal ${mms} ms (${m#* } MB), Vemo ${vms} ms (${v#* } MB): ${ratio} x"
    if [ -n "$earlier" ]; then
        eratio=$(awk -v a="$ems" -v b="$mms" 'BEGIN { printf "%.2f", a / b }')
        line+="; earlier ${ems} ms: ${eratio} x"
        earliers+=("$ems") earlierRatios+=("$eratio")
    fi
    echo "$line  (load $(cut -d' ' -f1 /proc/loadavg))"
    minimals+=("$mms") vemos+=("$vms") ratios+=("$ratio")
done
if [ ${#ratios[@]} -eq 0 ]; then
    echo "nothing measured" >&2
    exit 1
fi
echo "medians: minimal $(printf '%s\n' "${minimals[@]}" | median) ms, Vemo $(printf '%s\n' "${vemos[@]}" | median) ms," \
     "ratio $(printf '%s\n' "${ratios[@]}" | median) x (target: at most 1.3)"
if [ -n "$earlier" ]; then
    echo "earlier build: median $(printf '%s\n' "${earliers[@]}" | median) ms, ratio $(printf '%s\n' "${earlierRatios[@]}" | median) x"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
