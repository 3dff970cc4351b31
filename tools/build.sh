#!/usr/bin/env bash
# Builds the 64-bit programs and tests (build/x64) and the 32-bit shell extension (build/x86).
# A step that fails says which one it was.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VEMO_JOBS:-$(nproc)}
source "$top/tools/step.sh"
step "checking for C++ thread_local (tools/no-thread-local.sh)" bash "$top/tools/no-thread-local.sh"
step "checking that no string id is given twice (tools/rc-string-ids.sh)" bash "$top/tools/rc-string-ids.sh"
step "configuring the 64-bit build" cmake -S "$top" -B "$top/build/x64" -G Ninja \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" >/dev/null
step "building the 64-bit programs and tests" cmake --build "$top/build/x64" -j "$jobs"
step "configuring the 32-bit build" cmake -S "$top" -B "$top/build/x86" -G Ninja \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DVEMO_SHELLEXT_ONLY=ON -DVEMO_TESTS=OFF >/dev/null
step "building the 32-bit shell extension" cmake --build "$top/build/x86" -j "$jobs"
