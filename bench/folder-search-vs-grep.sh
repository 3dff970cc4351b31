#!/usr/bin/env bash
# Searches a generated tree of Japanese prose (Shift_JIS, EUC-JP, UTF-8 with and without a
# byte-order mark, UTF-16) with FolderSearchBench, and its UTF-8 copy with FolderSearchBench,
# grep -rn and rg -n -j1, for a plain word and a regular expression, in one run, and prints the
# times per MB and the ratios against grep. It also prints what merely opening, reading and
# closing every file through the system's calls costs (the floor under any folder search there;
# under Wine each open and close is a round trip to its server) and the ratio of the search to it.
# With BIG_MB, it also searches one UTF-8 file of that many megabytes, beside grep, and prints the
# memory the search took for it (private memory and working set: a file mapped whole shows in
# the second).
#   bash bench/folder-search-vs-grep.sh [MB (200)] [BIG_MB]
# Needs the bench built (cmake --build build/x64 --target FolderSearchBench) and the test prefix.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-200}
big_mb=${2:-}
bench="$top/build/x64/bench/FolderSearchBench.exe"
[ -f "$bench" ] || { echo "$bench is missing: cmake --build build/x64 --target FolderSearchBench" >&2; exit 1; }
source "$top/tools/wine-env.sh"
work=$(mktemp -d /tmp/vemo-folder-search.XXXXXX)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

"$WINE" "$bench" --make "$(winpath "$work")" "$mb"
size_mb=$(du -sm "$work/utf8" | cut -f1)
mixed_mb=$(du -sm "$work/mixed" | cut -f1)
echo "tree: mixed $mixed_mb MB, UTF-8 copy $size_mb MB"
# A first pass reads the files into the page cache, so that every tool finds them there.
cat "$work"/mixed/*/* "$work"/utf8/*/* >/dev/null
floor_ms() { "$WINE" "$bench" --read "$(winpath "$1")" | awk '{print $2}'; }

# The processor time (user and system) of the shell's finished children, in ms. "times" is a
# builtin and must run in the shell whose children are counted, not in a subshell of its own:
# call it with its output sent to a file.
cpu_mark() {
    times > "$work/times"
    awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%d\n", t * 1000 }' "$work/times"
}
run_tool() {  # name, command...; prints "ms cpu-ms"
    local start=$(now_ms)
    cpu_mark > "$work/cpu0"
    "${@:2}" >/dev/null || true
    local wall=$(( $(now_ms) - start ))
    cpu_mark > "$work/cpu1"
    echo "$wall $(( $(cat "$work/cpu1") - $(cat "$work/cpu0") ))"
}
for kind in plain regex; do
    if [ $kind = plain ]; then word='予定表'; flag=0; gflags=(-rn -F); else word='予定[表書]'; flag=1; gflags=(-rn -E); fi
    read -r grep_ms grep_cpu < <(run_tool grep grep "${gflags[@]}" "$word" "$work/utf8")
    if command -v rg >/dev/null; then read -r rg_ms rg_cpu < <(run_tool rg rg -n -j1 "$word" "$work/utf8"); else rg_ms=-; fi
    mixed=$("$WINE" "$bench" "$(winpath "$work/mixed")" "$word" $flag)
    utf8=$("$WINE" "$bench" "$(winpath "$work/utf8")" "$word" $flag)
    # The same search with its files searched on one thread: the reference for the threads' gain.
    mixed1=$("$WINE" "$bench" "$(winpath "$work/mixed")" "$word" $flag 1)
    utf81=$("$WINE" "$bench" "$(winpath "$work/utf8")" "$word" $flag 1)
    mixed_ms=$(echo "$mixed" | awk '{print $2}')
    utf8_ms=$(echo "$utf8" | awk '{print $2}')
    mixed_floor=$(floor_ms "$work/mixed")
    utf8_floor=$(floor_ms "$work/utf8")
    awk -v k=$kind -v g=$grep_ms -v r=$rg_ms -v m=$mixed_ms -v u=$utf8_ms -v mm=$mixed_mb -v um=$size_mb -v fm="$(echo "$mixed" | awk '{print $5}')" 'BEGIN {
        printf "%-5s grep %6.2f ms/MB  rg %s  vemo mixed %6.2f ms/MB (%.2f x grep)  vemo utf8 %6.2f ms/MB (%.2f x grep)  first result %s ms\n",
            k, g / um, (r == "-" ? "not installed" : sprintf("%6.2f ms/MB", r / um)), m / mm, (m / mm) / (g / um), u / um, (u / um) / (g / um), fm }'
    echo "  vemo mixed: $mixed"
    echo "  vemo utf8:  $utf8"
    echo "  one search thread, mixed: $mixed1"
    echo "  one search thread, utf8:  $utf81"
    awk -v m=$mixed_ms -v u=$utf8_ms -v m1="$(echo "$mixed1" | awk '{print $2}')" -v u1="$(echo "$utf81" | awk '{print $2}')" 'BEGIN {
        printf "  threads vs one thread: mixed %.2f x  utf8 %.2f x (below 1: faster)\n", m / m1, u / u1 }'
    # Processor time swings less than the clock on a busy machine. The search's process only:
    # what the Wine server spends opening and closing files for it is not in it.
    awk -v k=$kind -v g=$grep_cpu -v m="$(echo "$mixed" | awk '{print $15}')" -v u="$(echo "$utf8" | awk '{print $15}')" \
        -v mm=$mixed_mb -v um=$size_mb 'BEGIN {
        printf "  cpu: grep %.2f ms/MB  vemo mixed %.2f ms/MB (%.2f x grep)  vemo utf8 %.2f ms/MB (%.2f x grep)\n",
            g / um, m / mm, (m / mm) / (g / um), u / um, (u / um) / (g / um) }'
    awk -v m=$mixed_ms -v u=$utf8_ms -v fm=$mixed_floor -v fu=$utf8_floor -v mm=$mixed_mb -v um=$size_mb 'BEGIN {
        printf "  read floor: mixed %.2f ms/MB (search %.2f x floor)  utf8 %.2f ms/MB (search %.2f x floor)\n",
            fm / mm, m / fm, fu / um, u / fu }'
done
if [ -n "$big_mb" ]; then
    rm -rf "$work/mixed" "$work/utf8"
    "$WINE" "$bench" --make-big "$(winpath "$work/big")" "$big_mb"
    file_mb=$(du -sm "$work/big" | cut -f1)
    cat "$work/big/big.txt" >/dev/null
    read -r grep_ms grep_cpu < <(run_tool grep grep -rn -F '予定表' "$work/big")
    big=$("$WINE" "$bench" "$(winpath "$work/big")" '予定表' 0)
    echo "one file of $file_mb MB: $big"
    awk -v g=$grep_ms -v v="$(echo "$big" | awk '{print $2}')" -v mb=$file_mb -v mem="$(echo "$big" | awk '{print $12}')" \
        -v set="$(echo "$big" | awk '{print $19}')" 'BEGIN {
        printf "  grep %.2f ms/MB  vemo %.2f ms/MB (%.2f x grep)  memory %.1f MB, working set %.1f MB (%.3f x the file)\n",
            g / mb, v / mb, (v / mb) / (g / mb), mem / 1024, set / 1024, set / 1024 / mb }'
fi
