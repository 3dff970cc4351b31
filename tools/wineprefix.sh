#!/usr/bin/env bash
# Creates the private Wine prefix once and keeps its settings current: Japanese UI fonts mapped
# to IPA Gothic, no crash dialog (a crashing test would otherwise wait forever), and top-level
# windows not handed to a window manager (under Xvfb there is none, and Wine then waits 2 s for
# each hidden window to be withdrawn: closing many frames one after another would crawl).
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
version=2
ready="$WINEPREFIX/.vemo-ready"
[ -f "$ready" ] && [ "$(cat "$ready")" = "$version" ] && exit 0
if [ ! -f "$ready" ]; then
  rm -rf "$WINEPREFIX"
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1
fi
reg() { "$WINE" reg add "$@" /f </dev/null >/dev/null 2>&1; }
subs='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in "MS Gothic" "ＭＳ ゴシック" "MS UI Gothic" "Meiryo" "メイリオ" "MS Mincho" "ＭＳ 明朝"; do
  reg "$subs" /v "$face" /t REG_SZ /d IPAGothic
done
for face in "MS PGothic" "ＭＳ Ｐゴシック" "Meiryo UI"; do
  reg "$subs" /v "$face" /t REG_SZ /d IPAPGothic
done
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
wineserver -w
echo "$version" >"$ready"
