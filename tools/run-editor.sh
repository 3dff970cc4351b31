#!/usr/bin/env bash
# Sets up, builds and starts Vemo.exe under Wine, in a window on the X display of the terminal it
# is run from. Files may be named as Linux paths (~/notes/memo.txt, notes/memo.txt): Vemo gets
# them as the Windows paths Wine shows them under (Z:\root\notes\memo.txt). A step that fails
# says which one it was.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/step.sh"

# Said before the long steps: without a display the window would show nowhere.
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
run-editor: Vemo is a desktop program: it needs an X display to show its window, and DISPLAY is not set.
run-editor: Run the command in a terminal of your desktop session, or log in with X forwarding
run-editor: (ssh -X) and run it there, or name a running X server, for example:
run-editor:     DISPLAY=:0 bash tools/run-editor.sh
run-editor: (bash tools/test.sh needs no display: the tests start a virtual one of their own.)
EOF
  exit 2
fi

step "setting up the machine (tools/setup.sh)" bash "$top/tools/setup.sh"
step "building (tools/build.sh)" bash "$top/tools/build.sh"
step "preparing the Wine prefix (tools/wineprefix.sh)" bash "$top/tools/wineprefix.sh"
source "$top/tools/wine-env.sh"

# Which arguments are Linux paths. A word that starts with "-" is one of Vemo's switches, and so
# is one that starts with "/" but names nothing and holds no other "/" (/NoMultipleBoot, /y:10);
# Windows paths (C:\a.txt, \\server\share) stay as they are. Every other word is a file name,
# relative ones to this shell's folder.
args=("$@")
linux=()
where=()
for i in "${!args[@]}"; do
  a=${args[$i]}
  case "$a" in
    -*|[A-Za-z]:\\*|[A-Za-z]:/*|\\\\*) continue ;;
    /*) [ -e "$a" ] || [[ "${a:1}" == */* ]] || continue ;;
  esac
  linux+=("$(realpath -m -- "$a")")
  where+=("$i")
done
if [ ${#linux[@]} -gt 0 ]; then
  mapfile -t windows < <("$WINE" winepath.exe -w "${linux[@]}" 2>/dev/null | tr -d '\r')
  for k in "${!linux[@]}"; do
    if [ -z "${windows[$k]:-}" ]; then
      echo "run-editor: Wine gave no Windows path for ${linux[$k]} (winepath): name the file as Z:\\... instead." >&2
      exit 1
    fi
    args[${where[$k]}]=${windows[$k]}
  done
fi

echo "run-editor: Vemo starts in a window of its own on display $DISPLAY; closing it (ファイル → 終了) or Ctrl+C here stops it."
exec "$WINE" "$top/build/x64/Vemo.exe" "${args[@]}"
