#!/usr/bin/env bash
# Loads a generated 80 MB file of Japanese prose in Shift_JIS, EUC-JP and UTF-8 with
# DocumentLoadBench, once with the workers the machine gives and once with one worker forced, and
# converts the same files to UTF-16 with iconv, in paired rounds within one run, and prints both
# load times against iconv's of the same round for each round, and the medians. Given a second
# DocumentLoadBench.exe (say, one built from an earlier commit and copied aside), it loads each file
# with that one too in the same rounds, and prints its figures beside this build's.
#   bash bench/load-vs-iconv.sh [rounds (5)] [MB (80)] [reference DocumentLoadBench.exe]
# Needs a build (bash tools/build.sh) and the Wine prefix the tests use (bash tools/wineprefix.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
mb=${2:-80}
bench="$top/build/x64/bench/DocumentLoadBench.exe"
reference=${3:-}
if [ -n "$reference" ] && [ ! -f "$reference" ]; then
    echo "$reference is missing" >&2
    exit 1
fi
if ! command -v iconv >/dev/null; then
    echo "iconv is not installed (Debian: apt-get install libc-bin); nothing to compare against" >&2
    exit 1
fi
if [ ! -f "$bench" ]; then
    echo "$bench is missing: run bash tools/build.sh first" >&2
    exit 1
fi
source "$top/tools/wine-env.sh"
work=$(mktemp -d /tmp/vemo-load-vs-iconv.XXXXXX)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }

"$WINE" "$bench" --make "$(winpath "$work/sjis.txt")" "$mb" 932
iconv -f CP932 -t EUC-JP "$work/sjis.txt" >"$work/eucjp.txt"
iconv -f CP932 -t UTF-8 "$work/sjis.txt" >"$work/utf8.txt"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A ratios lins mems firsts loads paired
for round in $(seq 1 "$rounds"); do
    for enc in sjis eucjp utf8; do
        case $enc in
            sjis) from=CP932 ;;
            eucjp) from=EUC-JP ;;
            utf8) from=UTF-8 ;;
        esac
        file="$work/$enc.txt"
        start=$(now_ms)
        iconv -f "$from" -t UTF-16LE "$file" >/dev/null
        iconv_ms=$(( $(now_ms) - start ))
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
                report=$("$WINE" "$exe" --workers "$workers" "$(winpath "$file")")
                echo "$build $report" >>"$work/reports-$round.txt"
                load_ms=$(echo "$report" | awk '/fully loaded/ { print $3; exit }')
                first_ms=$(echo "$report" | awk '/first notice/ { print $3; exit }')
                memory=$(echo "$report" | awk '/peak memory/ { for (i = 1; i <= NF; ++i) if ($i == "ratio") { print $(i + 1); exit } }')
                close_ms=$(echo "$report" | awk '/^ *close / { print $2; exit }')
                reload_close_ms=$(echo "$report" | awk '/^ *reload, close / { print $3; exit }')
                linear=$(echo "$report" | awk '$1 == "all" { for (i = 1; i <= NF; ++i) if ($i == "x") { print $(i - 1); exit } }')
                ratio=$(awk -v a="$load_ms" -v b="$iconv_ms" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
                printf 'round %d %-6s %-4s %s workers  load %8.1f ms  iconv %6d ms  ratio %5.2f  first %6.1f ms  memory %s x UTF-16  all/eighth per MB %s  close %s ms  reload, close %s ms\n' \
                    "$round" "$enc" "$build" "$mode" "$load_ms" "$iconv_ms" "$ratio" "$first_ms" "$memory" "$linear" "${close_ms:-?}" "${reload_close_ms:-?}"
                ratios[$enc-$build-$mode]+="$ratio "
                firsts[$enc-$build-$mode]+="$first_ms "
                mems[$enc-$build-$mode]+="$memory "
                lins[$enc-$build-$mode]+="$linear "
                loads[$build]=$load_ms
            done
            if [ -n "$reference" ]; then
                paired[$enc-$mode]+="$(awk -v a="${loads[this]}" -v b="${loads[ref]}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }') "
            fi
        done
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians over $rounds rounds (targets: load <= 1 x iconv with all workers on 4 or more processors, <= 2 x"
echo "with one worker; all/eighth <= 1.1; memory <= 2.2; first notice <= 50 ms):"
med() { echo "$1" | tr ' ' '\n' | grep . | median; }
for enc in sjis eucjp utf8; do
    for build in this ${reference:+ref}; do
        for mode in all one; do
            printf '  %-6s %-4s %s workers  load/iconv %s  first notice %s ms  all/eighth per MB %s  memory/UTF-16 %s\n' \
                "$enc" "$build" "$mode" "$(med "${ratios[$enc-$build-$mode]}")" "$(med "${firsts[$enc-$build-$mode]}")" \
                "$(med "${lins[$enc-$build-$mode]}")" "$(med "${mems[$enc-$build-$mode]}")"
        done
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
