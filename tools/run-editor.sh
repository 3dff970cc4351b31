#!/usr/bin/env bash
# Sets up, builds and starts Vemo.exe under Wine (on a virtual display when there is no X display).
# A step that fails says which one it was.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/step.sh"
step "setting up the machine (tools/setup.sh)" bash "$top/tools/setup.sh"
step "building (tools/build.sh)" bash "$top/tools/build.sh"
step "preparing the Wine prefix (tools/wineprefix.sh)" bash "$top/tools/wineprefix.sh"
source "$top/tools/wine-env.sh"
if [ -n "${DISPLAY:-}" ]; then
  exec "$WINE" "$top/build/x64/Vemo.exe" "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$WINE" "$top/build/x64/Vemo.exe" "$@"
fi
