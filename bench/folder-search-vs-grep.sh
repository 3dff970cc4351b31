#!/usr/bin/env bash
# Searches a generated tree of Japanese prose (Shift_JIS, EUC-JP, UTF-8 with and without a
# byte-order mark, UTF-16) and its UTF-8 copy with FolderSearchBench, on one searching thread and
# on the threads it picks by the cores, beside grep -rn and rg -n -j1 on the UTF-8 copy, for a
# plain word and a regular expression, and prints the times per MB and the ratios against grep.
# Beside them, in the same rounds, FolderReadFloor, a plain Windows program that only walks each
# tree and reads every file, on one thread and on as many threads as the machine has cores: the
# floor under any folder search on this system (under Wine each open and close is a round trip to
# its server), and how far the search stands above it.
#
# grep and rg run in a UTF-8 locale (C.UTF-8), where they read the pattern and the text by
# characters as the search does: in the C locale grep would take "[表書]" for a class of bytes.
# Every tool reads a warm cache: the trees are read once, and every tool is run once, before the
# rounds. Each round runs every tool once, in an order shifted and turned round from one round to
# the next, so that a passing load on the machine favours none of them. A ratio is taken within
# each round (the tool against grep of the same round) and the median of the rounds printed, next
# to the median times. grep's time is taken around its run alone (its start included); the
# Windows programs time themselves (their start under Wine left out). The processor time is the
# searching process's own: what the Wine server spends for it is not in it.
# With VEMO_BENCH_BEFORE=path\to\another\FolderSearchBench.exe, that build runs in the same rounds
# too (one thread and by cores), for a before and after in one run.
# With BIG_MB, it also searches one UTF-8 file of that many megabytes, beside grep, and prints the
# memory the search took for it.
#   bash bench/folder-search-vs-grep.sh [MB (200)] [BIG_MB] [ROUNDS (5)]
# Needs the programs built (cmake --build build/x64 --target FolderSearchBench FolderReadFloor) and
# the test prefix.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-200}
big_mb=${2:-}
rounds=${3:-5}
bench="$top/build/x64/bench/FolderSearchBench.exe"
floor="$top/build/x64/bench/FolderReadFloor.exe"
before=${VEMO_BENCH_BEFORE:-}
for exe in "$bench" "$floor" ${before:+"$before"}; do
    [ -f "$exe" ] || { echo "$exe is missing: cmake --build build/x64 --target FolderSearchBench FolderReadFloor" >&2; exit 1; }
done
source "$top/tools/wine-env.sh"
# The Windows programs run in the Japanese locale of the prefix's environment; the tools of the
# system in this one.
grep_locale=C.UTF-8
cores=$(nproc)
work=$(mktemp -d /tmp/vemo-folder-search.XXXXXX)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }

"$WINE" "$bench" --make "$(winpath "$work")" "$mb"
size_mb=$(du -sm "$work/utf8" | cut -f1)
mixed_mb=$(du -sm "$work/mixed" | cut -f1)
echo "tree: mixed $mixed_mb MB, UTF-8 copy $size_mb MB, $(find "$work/utf8" -type f | wc -l) files each; $rounds rounds;" \
     "grep $(grep --version | head -1 | awk '{ print $NF }') and rg in $grep_locale; $cores cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work"/mixed/*/* "$work"/utf8/*/* >/dev/null
have_rg=0
command -v rg >/dev/null && have_rg=1

# The processor time (user and system) of the shell's finished children, in ms, from the output
# of "times" in the file named. "times" is a builtin and must run in the shell whose children are
# counted, not in a command substitution's subshell: it writes to a file, read after the run.
cpu_ms() {
    awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%d\n", t * 1000 }' "$1"
}
# Runs a tool of the system and appends "ms cpu-ms" to the file named first. The clock is read
# right around the tool, with no command between: the processor-time marks are only the builtin.
run_tool() {
    local start end
    times > "$work/cpu0"
    start=${EPOCHREALTIME/./}
    LC_ALL=$grep_locale LANG=$grep_locale "${@:2}" >/dev/null || true
    end=${EPOCHREALTIME/./}
    times > "$work/cpu1"
    echo "$(( (end - start) / 1000 )).$(( (end - start) % 1000 / 100 )) $(( $(cpu_ms "$work/cpu1") - $(cpu_ms "$work/cpu0") ))" >> "$1"
}
# Runs a Windows program and appends "ms cpu-ms" from its own clock to the file named first (its
# line says "search MS ..." or "read MS ...", with "cpu MS" further on); the whole line goes to
# FILE.last, and the time to the first result line to FILE.first.
run_win() {
    "$WINE" "${@:2}" > "$work/line"
    awk '{ for (i = 1; i < NF; i++) if ($i == "cpu") c = $(i + 1); print $2, c }' "$work/line" >> "$1"
    awk '{ for (i = 1; i < NF; i++) if ($i == "first") print $(i + 1) }' "$work/line" >> "$1.first"
    cp "$work/line" "$1.last"
}
median() {  # the median of a column of numbers on stdin
    sort -g | awk '{ v[NR] = $1 } END { print (NR ? (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) : 0) }'
}
col_median() { awk -v c="$2" '{ print $c }' "$1" | median; }
# The median over the rounds of tool's time (column c) over the reference's of the same round.
ratio_median() { paste -d' ' "$1" "$2" | awk -v c="$3" '{ print $c / $(c + 2) }' | median; }

# One search of a kind on a tree, by a build of FolderSearchBench (threads 1 or 0: by cores).
search() {  # file exe tree threads [window]
    run_win "$1" "$2" "$(winpath "$work/$3")" "$word" "$flag" "$4" ${5:+"$5"}
}

for kind in plain regex; do
    if [ $kind = plain ]; then word='予定表'; flag=0; gflags=(-rn -F); else word='予定[表書]'; flag=1; gflags=(-rn -E); fi
    rm -f "$work"/t.*
    tools=(grep rg v1_utf8 vn_utf8 v1_mixed vn_mixed f1_utf8 fn_utf8 f1_mixed fn_mixed v1_mixed_timers)
    [ -n "$before" ] && tools+=(b1_utf8 bn_utf8 b1_mixed bn_mixed)
    run() {
        case $1 in
        grep) run_tool "$work/t.grep" grep "${gflags[@]}" "$word" "$work/utf8" ;;
        rg) if (( have_rg )); then run_tool "$work/t.rg" rg -n -j1 "$word" "$work/utf8"; fi ;;
        v1_mixed_timers) search "$work/t.$1" "$bench" mixed 1 2 ;;
        v1_*|vn_*|b1_*|bn_*)
            local tree=${1#*_} exe=$bench threads=1
            [ "${1:0:1}" = b ] && exe=$before
            [ "${1:1:1}" = n ] && threads=0
            search "$work/t.$1" "$exe" "$tree" $threads ;;
        f1_*) run_win "$work/t.$1" "$floor" "$(winpath "$work/${1#*_}")" 1 ;;
        fn_*) run_win "$work/t.$1" "$floor" "$(winpath "$work/${1#*_}")" "$cores" ;;
        esac
    }
    # A warming round, not counted.
    for tool in "${tools[@]}"; do run "$tool"; done
    rm -f "$work"/t.*
    n=${#tools[@]}
    for ((round = 0; round < rounds; round++)); do
        for ((i = 0; i < n; i++)); do
            j=$(( (i + round * 3) % n ))
            (( round % 2 )) && j=$(( n - 1 - j ))
            run "${tools[$j]}"
        done
    done
    per_mb() { awk -v t="$1" -v m="$2" 'BEGIN { printf "%.2f", t / m }'; }
    g=$(col_median "$work/t.grep" 1)
    echo "$kind: grep -rn ${gflags[1]} $(per_mb "$g" "$size_mb") ms/MB (cpu $(per_mb "$(col_median "$work/t.grep" 2)" "$size_mb"))" \
         "$( (( have_rg )) && echo "  rg -n -j1 $(per_mb "$(col_median "$work/t.rg" 1)" "$size_mb") ms/MB, $(per_mb "$(ratio_median "$work/t.rg" "$work/t.grep" 1)" 1) x grep" || echo "  rg not installed")"
    # name, file, MB of its tree
    line() {
        local x; x=$(ratio_median "$work/t.$2" "$work/t.grep" 1)
        # Against grep per MB: the mixed tree is smaller than the UTF-8 one grep searched.
        x=$(awk -v r="$x" -v u="$size_mb" -v m="$3" 'BEGIN { printf "%.2f", r * u / m }')
        printf "  %-34s %6s ms/MB  %5s x grep  cpu %5s ms/MB\n" "$1" "$(per_mb "$(col_median "$work/t.$2" 1)" "$3")" "$x" \
            "$(per_mb "$(col_median "$work/t.$2" 2)" "$3")"
    }
    for tree in utf8 mixed; do
        m=$size_mb; [ $tree = mixed ] && m=$mixed_mb
        line "vemo one thread, $tree" "v1_$tree" "$m"
        line "vemo by cores, $tree" "vn_$tree" "$m"
        [ -n "$before" ] && line "before: one thread, $tree" "b1_$tree" "$m"
        [ -n "$before" ] && line "before: by cores, $tree" "bn_$tree" "$m"
        line "floor, one thread, $tree" "f1_$tree" "$m"
        line "floor, $cores threads, $tree" "fn_$tree" "$m"
        printf "  %-34s one thread %.2f x floor, by cores %.2f x the floor of one thread\n" "vemo against the floor, $tree" \
            "$(ratio_median "$work/t.v1_$tree" "$work/t.f1_$tree" 1)" "$(ratio_median "$work/t.vn_$tree" "$work/t.f1_$tree" 1)"
    done
    line "vemo one thread, a window on its timers, mixed" v1_mixed_timers "$mixed_mb"
    echo "  first result, ms (median): by cores mixed $(median < "$work/t.vn_mixed.first"), one thread mixed $(median < "$work/t.v1_mixed.first")," \
         "taken by a window on its timers $(median < "$work/t.v1_mixed_timers.first")"
    # The search's peak memory above its start (private memory, and the working set's growth),
    # against the size of the tree it searched: it should follow the result, not the tree.
    for t in vn_mixed v1_mixed v1_mixed_timers; do
        awk -v t=$t -v mb="$mixed_mb" '{
            printf "  peak memory (%s, last round): %.1f MB (%.3f x the tree), working set %.1f MB (%.3f x the tree), %d hits, %d files\n",
                t, $12 / 1024, ($12 / 1024) / mb, $19 / 1024, ($19 / 1024) / mb, $8, $10 }' "$work/t.$t.last"
    done
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
# Where a plain search's time goes, file by file, on one thread.
"$WINE" "$bench" --split "$(winpath "$work/mixed")" '予定表'
if [ -n "$big_mb" ]; then
    rm -rf "$work/mixed" "$work/utf8"
    "$WINE" "$bench" --make-big "$(winpath "$work/big")" "$big_mb"
    file_mb=$(du -sm "$work/big" | cut -f1)
    cat "$work/big/big.txt" >/dev/null
    rm -f "$work/t.big_grep"
    run_tool "$work/t.big_grep" grep -rn -F '予定表' "$work/big"
    grep_ms=$(col_median "$work/t.big_grep" 1)
    big=$("$WINE" "$bench" "$(winpath "$work/big")" '予定表' 0)
    echo "one file of $file_mb MB: $big"
    awk -v g="$grep_ms" -v v="$(echo "$big" | awk '{print $2}')" -v mb="$file_mb" -v mem="$(echo "$big" | awk '{print $12}')" \
        -v set="$(echo "$big" | awk '{print $19}')" 'BEGIN {
        printf "  grep %.2f ms/MB  vemo %.2f ms/MB (%.2f x grep)  memory %.1f MB, working set %.1f MB (%.3f x the file)\n",
            g / mb, v / mb, (v / mb) / (g / mb), mem / 1024, set / 1024, set / 1024 / mb }'
fi
