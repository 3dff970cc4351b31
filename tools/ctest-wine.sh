#!/usr/bin/env bash
# Runs CTest with a warm wineserver. The server is started here, with its output
# sent away, so that Wine's background services do not hold CTest's pipes open.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
wineserver -p </dev/null >/dev/null 2>&1
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1
cd "$top/build/x64"
ctest --output-on-failure -j "${VEMO_JOBS:-$(nproc)}" "$@"
rc=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $rc
