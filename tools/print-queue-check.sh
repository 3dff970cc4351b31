#!/usr/bin/env bash
# Prints a three-page Japanese document through the real printer queue "VemoPDF" (CUPS with the
# cups-pdf printer, which tools/setup.sh installs and starts) from the view tests' print command,
# then reads the PDF back: three pages, each with its header and footer, every line once and in
# order. A picture of the first page is left in build/shots for a person to look at.
# Usage: print-queue-check.sh PATH-TO-view_tests.exe
# Exit 77 (skipped) only when the scheduler cannot run here (no root, no daemon); the pagination
# tests into metafiles run in the view tests anyway. A missing tool or queue, which tools/setup.sh
# installs and adds, fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
exe=${1:?the view tests program}
queue=VemoPDF
skip() {
  echo "print-queue-check: SKIPPED: $*"
  exit 77
}
fail() {
  echo "print-queue-check: FAILED: $*"
  exit 1
}
for tool in lpstat pdftotext pdftoppm pdfinfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
# This system's scheduler, through its socket (tools/setup.sh says why), which Wine then prints to.
cups=(-h /run/cups/cups.sock)
LC_ALL=C lpstat "${cups[@]}" -r 2>/dev/null | grep -q 'is running' || skip "the CUPS scheduler is not running (tools/setup.sh starts it as root)"
lpstat "${cups[@]}" -p "$queue" >/dev/null 2>&1 || fail "there is no printer queue $queue (tools/setup.sh adds it)"

# cups-pdf writes into the PDF folder of the user who printed.
out="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
id="vemo-print-$$-$RANDOM"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# VL Gothic names its glyphs by their characters, so the PDF carries the text back.
VEMO_PRINT_QUEUE=$queue VEMO_PRINT_FONT="VL Gothic" VEMO_PRINT_TITLE="$id.txt" \
  bash "$here/wine-test.sh" "$exe" --gtest_filter='CQVPrintQueue.*' --gtest_brief=1 >"$log" 2>&1
rc=$?
cat "$log"
[ $rc -eq 0 ] || fail "the print test failed"
grep -q 'lines per page' "$log" || fail "the print test did not print (was it skipped?)"

pdf=""
for _ in $(seq 1 300); do
  pdf=$(ls -t "$out"/*"$id"*.pdf 2>/dev/null | head -n 1)
  # cups-pdf writes the file in one go once the job is converted; wait until it is whole.
  [ -n "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1 && break
  pdf=""
  sleep 0.2
done
[ -n "$pdf" ] || fail "no PDF of job $id appeared in $out within 60 s (lpstat -W completed: $(lpstat "${cups[@]}" -W completed | tail -n 3))"
trap 'rm -f "$log" "$pdf"' EXIT

pages=$(pdfinfo "$pdf" | awk '/^Pages:/{print $2}')
[ "$pages" = 3 ] || fail "the PDF has $pages pages, not 3"
expected=1
for p in 1 2 3; do
  text=$(pdftotext -enc UTF-8 -f $p -l $p "$pdf" -)
  grep -qF "$id.txt $p/3" <<<"$text" || fail "page $p has no header \"$id.txt $p/3\": $(head -c 400 <<<"$text")"
  grep -qF -- "- $p -" <<<"$text" || fail "page $p has no footer \"- $p -\""
  # Each page goes on from the line where the one before ended.
  while grep -qF "第${expected}行" <<<"$text"; do
    expected=$((expected + 1))
  done
done
last=$(pdftotext -enc UTF-8 "$pdf" - | grep -o '第[0-9]*行' | tail -n 1)
[ "第$((expected - 1))行" = "$last" ] || fail "the lines stop at 第$((expected - 1))行, the document ends with $last"
pdftotext -enc UTF-8 -f 1 -l 1 "$pdf" - | grep -qF '長い行長い行' || fail "the long line is missing from page 1"
mkdir -p "$top/build/shots"
pdftoppm -r 60 -f 1 -l 1 -png "$pdf" "$top/build/shots/printed-page" || fail "pdftoppm could not draw page 1"
echo "print-queue-check: 3 pages with their headers and footers, lines 1 to $((expected - 1)) in order"
