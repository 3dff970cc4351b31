#!/usr/bin/env bash
# Runs a command as the one run on this Wine prefix: tools/ctest-wine.sh runs CTest through it, and
# tools/wine-test.sh, started by hand, runs its program through it. The server is started here,
# with its output sent away, so that Wine's background services do not hold the caller's pipes
# open, and ended when the command ends.
# One run at a time per Wine prefix: the programs of a prefix share its server and its desktop
# process, which opens its windows on the X display of the run that started it. A program of a
# second run, on another display, then works on a window of the first run's display (Wine's
# cursor-clipping window, unmapped whenever a window as large as the screen comes or goes) and
# Xlib ends it on the spot. And a run's "wineserver -k" ends every program of the prefix: a
# program whose server goes away ends at once with exit code 0 and prints nothing more, so a
# program run by hand beside a test run looked as if it had passed. A second run waits here, and
# starts its own server on its own display.
# The commands run inside see VEMO_WINE_TURN set to the prefix, so that the runner of one test
# program knows that it already has its turn.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
exec 7>"$WINEPREFIX.lock"
if ! flock -n 7; then
  echo "wine-turn: another run uses $WINEPREFIX; waiting for it to end"
  flock 7
fi
# A server a program left running may hold a desktop on another display.
wineserver -k </dev/null >/dev/null 2>&1 7>&-
wineserver -p </dev/null >/dev/null 2>&1 7>&-
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 7>&-
VEMO_WINE_TURN=$WINEPREFIX "$@" 7>&-
rc=$?
wineserver -k </dev/null >/dev/null 2>&1 7>&-
exit $rc
