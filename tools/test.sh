#!/usr/bin/env bash
# Sets up, builds and runs every test under Wine (with a virtual display). A step that fails
# says which one it was.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/step.sh"
step "setting up the machine (tools/setup.sh)" bash "$top/tools/setup.sh"
step "building (tools/build.sh)" bash "$top/tools/build.sh"
step "preparing the Wine prefix (tools/wineprefix.sh)" bash "$top/tools/wineprefix.sh"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$top/tools/ctest-wine.sh" "$@"
