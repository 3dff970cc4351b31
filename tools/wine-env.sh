# Sourced by the other scripts: the private Wine prefix and the environment
# every Vemo program runs in (Japanese locale, so the ANSI code page is 932).
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${VEMO_WINEPREFIX:-$top/build/wineprefix}"
export WINEARCH=win64
# The 64-bit loader, called directly: this kernel cannot run the 32-bit one.
export WINELOADER=/usr/lib/wine/wine64
# VEMO_WINE stands in for the loader where a script is checked without Wine (tools/setup-check.sh).
WINE=${VEMO_WINE:-$WINELOADER}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
