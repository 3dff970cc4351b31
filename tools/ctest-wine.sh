#!/usr/bin/env bash
# Runs CTest with a warm wineserver of its own, as the one run on the Wine prefix
# (tools/wine-turn.sh says why runs take turns).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../build/x64" || exit 1
exec bash "$here/wine-turn.sh" ctest --output-on-failure -j "${VEMO_JOBS:-$(nproc)}" "$@"
