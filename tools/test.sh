#!/usr/bin/env bash
# Sets up, builds and runs every test under Wine (with a virtual display).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/setup.sh"
bash "$top/tools/build.sh"
bash "$top/tools/wineprefix.sh"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$top/tools/ctest-wine.sh" "$@"
