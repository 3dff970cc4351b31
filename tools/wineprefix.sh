#!/usr/bin/env bash
# Creates the private Wine prefix once: Japanese UI fonts mapped to IPA Gothic,
# no crash dialog (a crashing test would otherwise wait forever).
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
[ -f "$WINEPREFIX/.vemo-ready" ] && exit 0
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i </dev/null >/dev/null 2>&1
reg() { "$WINE" reg add "$@" /f </dev/null >/dev/null 2>&1; }
subs='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in "MS Gothic" "ＭＳ ゴシック" "MS UI Gothic" "Meiryo" "メイリオ" "MS Mincho" "ＭＳ 明朝"; do
  reg "$subs" /v "$face" /t REG_SZ /d IPAGothic
done
for face in "MS PGothic" "ＭＳ Ｐゴシック" "Meiryo UI"; do
  reg "$subs" /v "$face" /t REG_SZ /d IPAPGothic
done
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
wineserver -w
touch "$WINEPREFIX/.vemo-ready"
