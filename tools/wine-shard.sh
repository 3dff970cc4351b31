# Sourced by tools/wine-test.sh when CTest runs one share of a test program (VEMO_TEST_SHARD=K/N,
# GoogleTest's sharding). The shares of one program run at the same time, and their tests were
# written to run one after another: each share therefore gets what a test may change that another
# could see. That is its own copy of the build folder's programs (hard links, so that files a test
# leaves beside the program, crash reports, markers, portable settings, stay its own), its own Wine
# prefix (a copy of the prepared one: its own server, windows, mutexes, registry, settings and
# temporary files) and its own display (focus, the mouse pointer).
# Expects $program (the test program) and $work (a private folder); shard_start points $program
# and the environment at the share's copies, shard_stop ends its server and display.

shard_start() {
  local index=${VEMO_TEST_SHARD%/*} total=${VEMO_TEST_SHARD#*/}
  local build name
  build=$(cd "$(dirname "$program")" && pwd)
  name=$(basename "$program" .exe)-$index

  local folder=$build/shards/$name
  rm -rf "$folder" && mkdir -p "$folder" || return 1
  cp -l "$build"/*.exe "$folder"/ || return 1
  cp -l "$build"/*.dll "$folder"/ 2>/dev/null
  [ ! -d "$build/standins" ] || cp -al "$build/standins" "$folder"/ || return 1
  program=$folder/$(basename "$program")

  # Made again whenever the prepared prefix was (tools/wineprefix.sh marks it ready). Wine only
  # reads its system files, so those are shared as hard links; the rest is copied.
  local prefix=$top/build/wineprefix-shards/$name
  if [ ! -f "$prefix/.vemo-ready" ] || [ "$WINEPREFIX/.vemo-ready" -nt "$prefix/.vemo-ready" ]; then
    rm -rf "$prefix" "$prefix.new" && mkdir -p "$prefix.new/drive_c" || return 1
    (
      shopt -s dotglob
      for entry in "$WINEPREFIX"/* "$WINEPREFIX"/drive_c/*; do
        case ${entry#"$WINEPREFIX"/} in
          # Debian's Wine names the prefix's server in this file: a copy would share it.
          drive_c | wineserver) ;;
          drive_c/windows) cp -al "$entry" "$prefix.new/drive_c"/ || exit 1 ;;
          drive_c/*) cp -a "$entry" "$prefix.new/drive_c"/ || exit 1 ;;
          *) cp -a "$entry" "$prefix.new"/ || exit 1 ;;
        esac
      done
    ) || return 1
    mv "$prefix.new" "$prefix" || return 1
  fi
  export WINEPREFIX=$prefix

  # Xvfb picks a free display itself and writes its number when it is ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
  shard_xvfb=$!
  local waited
  for waited in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$shard_xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  export DISPLAY=:$(tr -d '\n' <"$work/display")

  # A warm server of its own, started with its output sent away (see tools/ctest-wine.sh).
  wineserver -p </dev/null >/dev/null 2>&1
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1
  export GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$((index - 1))
}

shard_stop() {
  wineserver -k </dev/null >/dev/null 2>&1
  [ -z "${shard_xvfb:-}" ] || kill "$shard_xvfb" 2>/dev/null
}
