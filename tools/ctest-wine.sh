#!/usr/bin/env bash
# Runs CTest with a warm wineserver. The server is started here, with its output
# sent away, so that Wine's background services do not hold CTest's pipes open.
# One run at a time per Wine prefix: the programs of a prefix share its server and its desktop
# process, which opens its windows on the X display of the run that started it. A program of a
# second run, on another display, then works on a window of the first run's display (Wine's
# cursor-clipping window, unmapped whenever a window as large as the screen comes or goes) and
# Xlib ends it on the spot; and the first run's closing "wineserver -k" ends the second run's
# programs too. A second run waits here, and starts its own server on its own display.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
exec 7>"$WINEPREFIX.lock"
if ! flock -n 7; then
  echo "ctest-wine: another test run uses $WINEPREFIX; waiting for it to end"
  flock 7
fi
# A server a program left running may hold a desktop on another display.
wineserver -k </dev/null >/dev/null 2>&1 7>&-
wineserver -p </dev/null >/dev/null 2>&1 7>&-
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 7>&-
cd "$top/build/x64"
ctest --output-on-failure -j "${VEMO_JOBS:-$(nproc)}" "$@" 7>&-
rc=$?
wineserver -k </dev/null >/dev/null 2>&1 7>&-
exit $rc
