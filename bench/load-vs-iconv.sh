#!/usr/bin/env bash
# Loads a generated 80 MB file of Japanese prose in Shift_JIS, EUC-JP and UTF-8 with
# DocumentLoadBench, once with the workers the machine gives and once with one worker forced, and
# converts the same files to UTF-16 with iconv, in paired rounds within one run, and prints both
# load times against iconv's of the same round for each round, and the medians. Given a second
# DocumentLoadBench.exe (say, one built from an earlier commit and copied aside), it loads each file
# with that one too in the same rounds, and prints its figures beside this build's.
# In the same rounds LoadFloor, a plain Windows program, holds each file as lines in memory in the
# least any program must do (decode alone; decode into fresh memory and find the line ends; that
# and a record a line; the last two again with the fresh memory brought in a step at a time), on
# one thread and on as many as the machine gives: the floor under any load on this system, against
# iconv and against the load of the same round (load/floor: over the faster of its two ways to a
# record a line).
#
# iconv is timed right around its own run (its start included) in the C.UTF-8 locale, twice in
# each round for each file, once before the Windows programs and once after them, and the round's
# reference is the mean of the two. The Windows programs time themselves (their start under Wine
# left out). Before the rounds every file is read once and every program runs once. Each ratio is
# taken within its round and the median of the rounds printed. The peak memory of a load is
# printed as it is and as Windows would count it, which the targets are for: DocumentLoadBench
# takes off, at each sample, what the system itself charges for the load's threads running then
# (measured in the same process: a few pages a thread on Windows, about 1 MB under Wine, whatever
# the stack), and adds the line table's room, committed but not yet written (Windows counts it,
# Wine does not). A build whose report has no such figure shows "-" there.
#   bash bench/load-vs-iconv.sh [rounds (5)] [MB (80)] [reference DocumentLoadBench.exe]
# Needs a build (bash tools/build.sh, and cmake --build build/x64 --target DocumentLoadBench
# LoadFloor) and the Wine prefix the tests use (bash tools/wineprefix.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
mb=${2:-80}
bench="$top/build/x64/bench/DocumentLoadBench.exe"
floor="$top/build/x64/bench/LoadFloor.exe"
reference=${3:-}
if [ -n "$reference" ] && [ ! -f "$reference" ]; then
    echo "$reference is missing" >&2
    exit 1
fi
if ! command -v iconv >/dev/null; then
    echo "iconv is not installed (Debian: apt-get install libc-bin); nothing to compare against" >&2
    exit 1
fi
for exe in "$bench" "$floor"; do
    if [ ! -f "$exe" ]; then
        echo "$exe is missing: run bash tools/build.sh, then cmake --build build/x64 --target DocumentLoadBench LoadFloor" >&2
        exit 1
    fi
done
source "$top/tools/wine-env.sh"
# The Windows programs run in the Japanese locale of the prefix's environment; iconv in this one
# (the locale does not change what it converts, nor measurably how fast).
iconv_locale=C.UTF-8
cores=$(nproc)
work=$(mktemp -d /tmp/vemo-load-vs-iconv.XXXXXX)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }

"$WINE" "$bench" --make "$(winpath "$work/sjis.txt")" "$mb" 932
iconv -f CP932 -t EUC-JP "$work/sjis.txt" >"$work/eucjp.txt"
iconv -f CP932 -t UTF-8 "$work/sjis.txt" >"$work/utf8.txt"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR ? ((NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) : 0) }'; }
# a over b; "-" unless both are numbers and b is above 0 (a figure a report did not give).
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.3f", a / b; else printf "-" }'
}
# The figure after "ratio" on the first line of report $1 that holds the words $2.
ratio_on() {
    echo "$1" | awk -v words="$2" 'index($0, words) { for (i = 1; i <= NF; ++i) if ($i == "ratio") { print $(i + 1); exit } }'
}
# iconv's code and the floor's code page for a file.
iconv_code() { case $1 in sjis) echo CP932 ;; eucjp) echo EUC-JP ;; utf8) echo UTF-8 ;; esac; }
code_page() { case $1 in sjis) echo 932 ;; eucjp) echo 20932 ;; utf8) echo 65001 ;; esac; }
# Prints iconv's time for a file in ms. The clock is read right around iconv, with no command
# between.
time_iconv() {
    local start end
    start=${EPOCHREALTIME/./}
    LC_ALL=$iconv_locale LANG=$iconv_locale iconv -f "$(iconv_code "$1")" -t UTF-16LE "$work/$1.txt" >/dev/null
    end=${EPOCHREALTIME/./}
    echo "$(( (end - start) / 1000 )).$(( (end - start) % 1000 / 100 ))"
}
# Runs the floor on a file (threads 0: as many as the machine gives) into $work/floor.
run_floor() {
    "$WINE" "$floor" "$(winpath "$work/$1.txt")" "$(code_page "$1")" --threads "$2" >"$work/floor"
}
# A figure of the floor's step from $work/floor: floor_field STEP NAME.
floor_steps="decode lines records lines-brought records-brought"
floor_field() { awk -v s="$1" -v f="$2" '$1 == s { for (i = 2; i < NF; ++i) if ($i == f) { print $(i + 1); exit } }' "$work/floor"; }

echo "files: $(du -m "$work/sjis.txt" | cut -f1) MB Shift_JIS, $(du -m "$work/eucjp.txt" | cut -f1) MB EUC-JP," \
     "$(du -m "$work/utf8.txt" | cut -f1) MB UTF-8; $rounds rounds; $cores processors;" \
     "iconv of $(ldd --version | head -1 | awk '{ print $NF }') in $iconv_locale"
# Warming, not counted: every file read, iconv and the floor on every file, and each load bench on
# a small file (the programs and the system's libraries and tables then come from memory).
cat "$work"/*.txt >/dev/null
head -c 1000000 "$work/sjis.txt" >"$work/warm.txt"
for enc in sjis eucjp utf8; do
    time_iconv $enc >/dev/null
    run_floor $enc 0
done
for exe in "$bench" ${reference:+"$reference"}; do
    "$WINE" "$exe" --workers 1 "$(winpath "$work/warm.txt")" >/dev/null
done
rm -f "$work/warm.txt"

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A ratios lins mems mems_all firsts loads paired floors floor_mems over_floor
for round in $(seq 1 "$rounds"); do
    for enc in sjis eucjp utf8; do
        file="$work/$enc.txt"
        iconv_before=$(time_iconv $enc)
        for mode in all one; do
            case $mode in
                all) workers=0 ;;
                one) workers=1 ;;
            esac
            # The pair runs in turn order on odd rounds and the other way on even ones, so that
            # whatever the first of a pair gains or loses falls on each build alike.
            order="this ${reference:+ref}"
            [ -n "$reference" ] && [ $((round % 2)) -eq 0 ] && order="ref this"
            for build in $order; do
                exe=$bench
                [ "$build" = ref ] && exe=$reference
                # Without the console's carriage returns, the last field of a line is the figure alone.
                report=$("$WINE" "$exe" --workers "$workers" "$(winpath "$file")" | tr -d '\r')
                echo "$build $report" >>"$work/reports-$round.txt"
                load_ms=$(echo "$report" | awk '/fully loaded/ { print $3; exit }')
                first_ms=$(echo "$report" | awk '/first notice/ { print $3; exit }')
                memory=$(ratio_on "$report" 'as Windows counts')
                memory_all=$(ratio_on "$report" 'peak memory')
                close_ms=$(echo "$report" | awk '/^ *close / { print $2; exit }')
                reload_close_ms=$(echo "$report" | awk '/^ *reload, close / { print $3; exit }')
                linear=$(echo "$report" | awk '$1 == "all" { for (i = 1; i <= NF; ++i) if ($i == "x") { print $(i - 1); exit } }')
                loads[$build-$mode]=$load_ms
                firsts[$enc-$build-$mode]+="$first_ms "
                mems[$enc-$build-$mode]+="$memory "
                mems_all[$enc-$build-$mode]+="$memory_all "
                lins[$enc-$build-$mode]+="$linear "
                echo "${load_ms:--} ${first_ms:--} ${memory:--} ${linear:-?} ${close_ms:-?} ${reload_close_ms:-?} ${memory_all:-?}" \
                    >"$work/load-$build-$mode"
            done
            if [ -n "$reference" ]; then
                paired[$enc-$mode]+="$(ratio "${loads[this-$mode]}" "${loads[ref-$mode]}") "
            fi
        done
        # The floor on one thread and on all, the first of the two taking turns by round.
        floor_order="1 0"
        [ $((round % 2)) -eq 0 ] && floor_order="0 1"
        for threads in $floor_order; do
            mode=all
            [ "$threads" = 1 ] && mode=one
            run_floor $enc "$threads"
            cp "$work/floor" "$work/floor-$mode"
        done
        iconv_after=$(time_iconv $enc)
        iconv_ms=$(awk -v a="$iconv_before" -v b="$iconv_after" 'BEGIN { printf "%.1f", (a + b) / 2 }')
        for mode in all one; do
            for build in this ${reference:+ref}; do
                read -r load_ms first_ms memory linear close_ms reload_close_ms memory_all <"$work/load-$build-$mode"
                r=$(ratio "$load_ms" "$iconv_ms")
                ratios[$enc-$build-$mode]+="$r "
                printf 'round %d %-6s %-4s %s workers  load %8s ms  iconv %6.1f ms (%s, %s)  ratio %5s  first %6s ms  memory %s x UTF-16 as Windows counts (%s as sampled)  all/eighth per MB %s  close %s ms  reload, close %s ms\n' \
                    "$round" "$enc" "$build" "$mode" "$load_ms" "$iconv_ms" "$iconv_before" "$iconv_after" "$r" "$first_ms" \
                    "$memory" "$memory_all" "$linear" "$close_ms" "$reload_close_ms"
            done
            cp "$work/floor-$mode" "$work/floor"
            row=""
            for step in $floor_steps; do
                ms=$(floor_field $step ms)
                floors[$enc-$mode-$step]+="$(ratio "$ms" "$iconv_ms") "
                floor_mems[$enc-$mode-$step]+="$(floor_field $step memory) "
                row+=$(printf '  %s %.1f ms %.2f x' "$step" "$ms" "$(ratio "$ms" "$iconv_ms")")
            done
            records_ms=$(awk -v a="$(floor_field records ms)" -v b="$(floor_field records-brought ms)" 'BEGIN { print (a < b ? a : b) }')
            for build in this ${reference:+ref}; do
                read -r load_ms _ <"$work/load-$build-$mode"
                over_floor[$enc-$build-$mode]+="$(ratio "$load_ms" "$records_ms") "
            done
            printf 'round %d %-6s floor %s threads %s iconv  memory %s/%s/%s x UTF-16\n' "$round" "$enc" \
                "$(floor_field decode threads)" "$row" "$(floor_field decode memory)" "$(floor_field lines memory)" \
                "$(floor_field records memory)"
            if [ "$(floor_field lines lines)" != "$(floor_field records-brought lines)" ] ||
               [ "$(floor_field decode units)" != "$(floor_field records units)" ]; then
                echo "the floor's steps disagree on the lines or units of $enc: $(cat "$work/floor")" >&2
            fi
        done
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians over $rounds rounds (targets: load <= 1 x iconv with all workers on 4 or more processors, <= 2 x"
echo "with one worker; all/eighth <= 1.1; memory as Windows counts it <= 2.2; first notice <= 50 ms):"
# The median of the figures in $1; "-" when it holds none (a figure a build does not report).
med() {
    local values
    values=$(echo "$1" | tr ' ' '\n' | grep -E '^[0-9.]+$' || true)
    if [ -n "$values" ]; then echo "$values" | median; else echo -; fi
}
for enc in sjis eucjp utf8; do
    for build in this ${reference:+ref}; do
        for mode in all one; do
            printf '  %-6s %-4s %s workers  load/iconv %s  first notice %s ms  all/eighth per MB %s  memory/UTF-16 %s as Windows counts (%s as sampled)  load/floor records %s\n' \
                "$enc" "$build" "$mode" "$(med "${ratios[$enc-$build-$mode]}")" "$(med "${firsts[$enc-$build-$mode]}")" \
                "$(med "${lins[$enc-$build-$mode]}")" "$(med "${mems[$enc-$build-$mode]}")" "$(med "${mems_all[$enc-$build-$mode]}")" \
                "$(med "${over_floor[$enc-$build-$mode]}")"
        done
    done
done
echo "the floor (a plain program, one thread and all), medians of the rounds' ratios to iconv (memory/UTF-16):"
for enc in sjis eucjp utf8; do
    for mode in all one; do
        printf '  %-6s %-3s threads' "$enc" "$mode"
        for step in $floor_steps; do
            printf '  %s %s (%s)' "$step" "$(med "${floors[$enc-$mode-$step]}")" "$(med "${floor_mems[$enc-$mode-$step]}")"
        done
        echo
    done
done
if [ -n "$reference" ]; then
    echo "this build's load time over the reference's, median of the rounds' ratios:"
    for enc in sjis eucjp utf8; do
        printf '  %-6s all workers %s  one worker %s\n' "$enc" "$(med "${paired[$enc-all]}")" "$(med "${paired[$enc-one]}")"
    done
fi
echo "the last round's reports:"
cat "$work/reports-$rounds.txt"
