#!/usr/bin/env bash
# Creates the private Wine prefix once and keeps its settings current: Japanese UI fonts mapped
# to IPA Gothic, no crash dialog (a crashing test would otherwise wait forever), and top-level
# windows not handed to a window manager (under Xvfb there is none, and Wine then waits 2 s for
# each hidden window to be withdrawn: closing many frames one after another would crawl), and
# no X input method: Xlib's input-method and locale code is not safe for the many threads that
# open windows at once in a Wine process (its heap was corrupted, or a thread hung, when dozens
# of frames opened together); the programs' own input handling is unchanged. Wine draws the
# symbols of caption buttons, scroll bars and message boxes with its Marlett font (package
# fonts-wine), which this Wine looks for in a folder it never finds: the prefix names the file.
# The first boot of a prefix on a fresh machine sometimes fails: it is tried once more, and each
# registry write up to three times. Every failure says which step failed and shows the end of
# what Wine printed.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
version=4
ready="$WINEPREFIX/.vemo-ready"
[ -f "$ready" ] && [ "$(cat "$ready")" = "$version" ] && exit 0

log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() {
  echo "wineprefix: $1" >&2
  if [ -s "$log" ]; then
    echo "wineprefix: the last lines Wine printed:" >&2
    tail -n 20 "$log" | sed 's/^/    /' >&2
  fi
  exit 1
}

# A new prefix: booted, with its registry written out.
create() {
  rm -rf "$WINEPREFIX" && "$WINE" wineboot -i </dev/null >"$log" 2>&1 && wineserver -w >>"$log" 2>&1 &&
    [ -f "$WINEPREFIX/system.reg" ]
}
if [ ! -f "$ready" ]; then
  if ! create; then
    echo "wineprefix: creating the Wine prefix in $WINEPREFIX failed; trying once more" >&2
    create || fail "creating the Wine prefix in $WINEPREFIX failed twice (wineboot -i)"
  fi
fi
# Under load Wine now and then fails to start a program at all ("ShellExecuteEx" fails): each
# write is tried up to three times.
reg() {
  local attempt
  for attempt in 1 2 3; do
    "$WINE" reg add "$@" /f </dev/null >"$log" 2>&1 && return 0
    sleep 2
  done
  fail "writing \"$3\" under $1 in the Wine prefix failed three times (reg add)"
}
subs='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in "MS Gothic" "ＭＳ ゴシック" "MS UI Gothic" "Meiryo" "メイリオ" "MS Mincho" "ＭＳ 明朝"; do
  reg "$subs" /v "$face" /t REG_SZ /d IPAGothic
done
for face in "MS PGothic" "ＭＳ Ｐゴシック" "Meiryo UI"; do
  reg "$subs" /v "$face" /t REG_SZ /d IPAPGothic
done
# Without it every caption button shows a letter ("0", "1", "r") in place of its symbol.
marlett="${VEMO_WINE_FONTS:-/usr/share/wine/fonts}/marlett.ttf"
[ -f "$marlett" ] || fail "Wine's symbol font $marlett is missing: install the package fonts-wine (tools/setup.sh does)"
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "Marlett (TrueType)" /t REG_SZ /d "Z:${marlett//\//\\}"
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
reg 'HKCU\Software\Wine\X11 Driver' /v UseXIM /t REG_SZ /d N
wineserver -w >"$log" 2>&1 || fail "waiting for the Wine server to write the prefix failed (wineserver -w)"
echo "$version" >"$ready" || fail "marking the prefix ready ($ready) failed"
