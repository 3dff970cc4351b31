#!/usr/bin/env bash
# Searches a generated tree of Japanese prose (Shift_JIS, EUC-JP, UTF-8 with and without a
# byte-order mark, UTF-16) with FolderSearchBench, and its UTF-8 copy with FolderSearchBench,
# grep -rn and rg -n -j1, for a plain word and a regular expression, and prints the times per MB
# and the ratios against grep. Beside them, in the same rounds, a plain Windows program's reading
# of every file of each tree through the system's calls (FolderSearchBench --read): the floor
# under any folder search on this system (under Wine each open and close is a round trip to its
# server), and how far the search stands above it.
#
# The tools take turns: each round runs every one of them once, the order turned round from one
# round to the next, and the medians of the rounds are printed, so that a passing load on the
# machine or a warmer cache favours none of them. The search is timed on one searching thread,
# as grep and rg -j1 search, and on the threads it picks by the cores; on one thread also with a
# window of the program taking its text and progress, at each message (as before) and on the
# window's timers (as the frame's result view and progress dialog take them now).
# Each kind also prints the time to the first result line and the search's peak memory on the
# tree, from the last round.
# With BIG_MB, it also searches one UTF-8 file of that many megabytes, beside grep, and prints the
# memory the search took for it (private memory and working set: a file mapped whole shows in
# the second).
#   bash bench/folder-search-vs-grep.sh [MB (200)] [BIG_MB] [ROUNDS (5)]
# Needs the bench built (cmake --build build/x64 --target FolderSearchBench) and the test prefix.
set -euo pipefail
# grep reads the regular expression by characters, as the search does, only in a UTF-8 locale.
export LC_ALL=C.UTF-8
top=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-200}
big_mb=${2:-}
rounds=${3:-5}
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
echo "tree: mixed $mixed_mb MB, UTF-8 copy $size_mb MB; $rounds rounds, medians"
# A first pass reads the files into the page cache, so that every tool finds them there.
cat "$work"/mixed/*/* "$work"/utf8/*/* >/dev/null
have_rg=0
command -v rg >/dev/null && have_rg=1

# The processor time (user and system) of the shell's finished children, in ms. "times" is a
# builtin and must run in the shell whose children are counted, not in a subshell of its own:
# call it with its output sent to a file.
cpu_mark() {
    times > "$work/times"
    awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%d\n", t * 1000 }' "$work/times"
}
# Runs a tool of the system and appends "ms cpu-ms" to the file named first.
run_tool() {
    local start
    start=$(now_ms)
    cpu_mark > "$work/cpu0"
    "${@:2}" >/dev/null || true
    local wall=$(( $(now_ms) - start ))
    cpu_mark > "$work/cpu1"
    echo "$wall $(( $(cat "$work/cpu1") - $(cat "$work/cpu0") ))" >> "$1"
}
# Runs FolderSearchBench and appends "ms cpu-ms" from its own clock to the file named first
# (its line says "search MS ... cpu MS" or "read MS ... cpu MS").
run_bench() {
    "$WINE" "$bench" "${@:2}" > "$work/line"
    awk '{ for (i = 1; i < NF; i++) if ($i == "cpu") c = $(i + 1); print $2, c }' "$work/line" >> "$1"
    cp "$work/line" "$1.last"
}
median() {  # column of a file
    awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'
}

for kind in plain regex; do
    if [ $kind = plain ]; then word='予定表'; flag=0; gflags=(-rn -F); else word='予定[表書]'; flag=1; gflags=(-rn -E); fi
    rm -f "$work"/t.*
    tools=(grep rg utf8 utf8_1 mixed mixed_1 floor_utf8 floor_mixed utf8_1p utf8_1t mixed_1p mixed_1t)
    for ((round = 0; round < rounds; round++)); do
        order=("${tools[@]}")
        if (( round % 2 )); then
            order=()
            for ((i = ${#tools[@]} - 1; i >= 0; i--)); do order+=("${tools[$i]}"); done
        fi
        for tool in "${order[@]}"; do
            case $tool in
            grep) run_tool "$work/t.grep" grep "${gflags[@]}" "$word" "$work/utf8" ;;
            rg) if (( have_rg )); then run_tool "$work/t.rg" rg -n -j1 "$word" "$work/utf8"; fi ;;
            utf8) run_bench "$work/t.utf8" "$(winpath "$work/utf8")" "$word" $flag ;;
            utf8_1) run_bench "$work/t.utf8_1" "$(winpath "$work/utf8")" "$word" $flag 1 ;;
            mixed) run_bench "$work/t.mixed" "$(winpath "$work/mixed")" "$word" $flag ;;
            mixed_1) run_bench "$work/t.mixed_1" "$(winpath "$work/mixed")" "$word" $flag 1 ;;
            utf8_1p) run_bench "$work/t.utf8_1p" "$(winpath "$work/utf8")" "$word" $flag 1 1 ;;
            utf8_1t) run_bench "$work/t.utf8_1t" "$(winpath "$work/utf8")" "$word" $flag 1 2 ;;
            mixed_1p) run_bench "$work/t.mixed_1p" "$(winpath "$work/mixed")" "$word" $flag 1 1 ;;
            mixed_1t) run_bench "$work/t.mixed_1t" "$(winpath "$work/mixed")" "$word" $flag 1 2 ;;
            floor_utf8) run_bench "$work/t.floor_utf8" --read "$(winpath "$work/utf8")" ;;
            floor_mixed) run_bench "$work/t.floor_mixed" --read "$(winpath "$work/mixed")" ;;
            esac
        done
    done
    rg_ms=-
    if (( have_rg )); then rg_ms=$(median "$work/t.rg" 1); fi
    awk -v k=$kind -v um=$size_mb -v mm=$mixed_mb -v g="$(median "$work/t.grep" 1)" -v r="$rg_ms" \
        -v u="$(median "$work/t.utf8" 1)" -v u1="$(median "$work/t.utf8_1" 1)" \
        -v m="$(median "$work/t.mixed" 1)" -v m1="$(median "$work/t.mixed_1" 1)" \
        -v fu="$(median "$work/t.floor_utf8" 1)" -v fm="$(median "$work/t.floor_mixed" 1)" 'BEGIN {
        gp = g / um
        printf "%-5s clock, ms/MB: grep %.2f  rg -j1 %s\n", k, gp, (r == "-" ? "not installed" : sprintf("%.2f (%.2f x grep)", r / um, (r / um) / gp))
        printf "      one thread: vemo utf8 %.2f (%.2f x grep, %.2f x floor)  vemo mixed %.2f (%.2f x grep, %.2f x floor)\n",
            u1 / um, (u1 / um) / gp, u1 / fu, m1 / mm, (m1 / mm) / gp, m1 / fm
        printf "      by cores:   vemo utf8 %.2f (%.2f x grep, %.2f x floor)  vemo mixed %.2f (%.2f x grep, %.2f x floor)\n",
            u / um, (u / um) / gp, u / fu, m / mm, (m / mm) / gp, m / fm
        printf "      floor (a Windows program reading every file): utf8 %.2f (%.2f x grep)  mixed %.2f (%.2f x grep)\n",
            fu / um, (fu / um) / gp, fm / mm, (fm / mm) / gp
        printf "      one thread above the floor: utf8 %.2f ms/MB  mixed %.2f ms/MB\n", (u1 - fu) / um, (m1 - fm) / mm
    }'
    awk -v um=$size_mb -v mm=$mixed_mb -v g="$(median "$work/t.grep" 1)" \
        -v up="$(median "$work/t.utf8_1p" 1)" -v ut="$(median "$work/t.utf8_1t" 1)" \
        -v mp="$(median "$work/t.mixed_1p" 1)" -v mt="$(median "$work/t.mixed_1t" 1)" 'BEGIN {
        gp = g / um
        printf "      one thread, a window taking: at each message: utf8 %.2f (%.2f x grep)  mixed %.2f (%.2f x grep)\n",
            up / um, (up / um) / gp, mp / mm, (mp / mm) / gp
        printf "                                   on its timers:   utf8 %.2f (%.2f x grep)  mixed %.2f (%.2f x grep)\n",
            ut / um, (ut / um) / gp, mt / mm, (mt / mm) / gp
    }'
    awk -v um=$size_mb -v mm=$mixed_mb -v g="$(median "$work/t.grep" 2)" \
        -v up="$(median "$work/t.utf8_1p" 2)" -v ut="$(median "$work/t.utf8_1t" 2)" \
        -v mp="$(median "$work/t.mixed_1p" 2)" -v mt="$(median "$work/t.mixed_1t" 2)" 'BEGIN {
        gp = g / um
        printf "      cpu, ms/MB, a window taking: at each message: utf8 %.2f (%.2f x grep)  mixed %.2f (%.2f x grep);  on its timers: utf8 %.2f (%.2f x grep)  mixed %.2f (%.2f x grep)\n",
            up / um, (up / um) / gp, mp / mm, (mp / mm) / gp, ut / um, (ut / um) / gp, mt / mm, (mt / mm) / gp
    }'
    # Processor time swings less than the clock on a busy machine. The search's process only:
    # what the Wine server spends opening and closing files for it is not in it.
    awk -v um=$size_mb -v mm=$mixed_mb -v g="$(median "$work/t.grep" 2)" -v u1="$(median "$work/t.utf8_1" 2)" \
        -v m1="$(median "$work/t.mixed_1" 2)" -v fu="$(median "$work/t.floor_utf8" 2)" -v fm="$(median "$work/t.floor_mixed" 2)" 'BEGIN {
        gp = g / um
        printf "      cpu, ms/MB: grep %.2f  one thread: vemo utf8 %.2f (%.2f x grep)  vemo mixed %.2f (%.2f x grep)  floor utf8 %.2f  mixed %.2f\n",
            gp, u1 / um, (u1 / um) / gp, m1 / mm, (m1 / mm) / gp, fu / um, fm / mm }'
    echo "      first result (by cores, mixed, last round): $(awk '{ print $5 }' "$work/t.mixed.last") ms"
    echo "      first result taken by a window (one thread, mixed, last round): at each message $(awk '{ print $5 }' "$work/t.mixed_1p.last") ms, on its timers $(awk '{ print $5 }' "$work/t.mixed_1t.last") ms"
    # The search's peak memory above its start (private memory, and the working set's growth),
    # beside the size of the tree it searched: it should follow the result, not the tree.
    for t in mixed utf8 mixed_1t; do
        awk -v t=$t -v mb="$([ ${t%%_*} = mixed ] && echo $mixed_mb || echo $size_mb)" '{
            printf "      peak memory (%s, last round): %.1f MB (%.3f x the tree), working set %.1f MB (%.3f x the tree), for a tree of %d MB and %d hits\n",
                t, $12 / 1024, ($12 / 1024) / mb, $19 / 1024, ($19 / 1024) / mb, mb, $8 }' "$work/t.$t.last"
    done
done
# Where a plain search's time goes, file by file, on one thread.
"$WINE" "$bench" --split "$(winpath "$work/mixed")" '予定表'
if [ -n "$big_mb" ]; then
    rm -rf "$work/mixed" "$work/utf8"
    "$WINE" "$bench" --make-big "$(winpath "$work/big")" "$big_mb"
    file_mb=$(du -sm "$work/big" | cut -f1)
    cat "$work/big/big.txt" >/dev/null
    rm -f "$work/t.big_grep"
    run_tool "$work/t.big_grep" grep -rn -F '予定表' "$work/big"
    grep_ms=$(median "$work/t.big_grep" 1)
    big=$("$WINE" "$bench" "$(winpath "$work/big")" '予定表' 0)
    echo "one file of $file_mb MB: $big"
    awk -v g=$grep_ms -v v="$(echo "$big" | awk '{print $2}')" -v mb=$file_mb -v mem="$(echo "$big" | awk '{print $12}')" \
        -v set="$(echo "$big" | awk '{print $19}')" 'BEGIN {
        printf "  grep %.2f ms/MB  vemo %.2f ms/MB (%.2f x grep)  memory %.1f MB, working set %.1f MB (%.3f x the file)\n",
            g / mb, v / mb, (v / mb) / (g / mb), mem / 1024, set / 1024, set / 1024 / mb }'
fi
