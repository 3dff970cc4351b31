#!/usr/bin/env bash
# Fails when program code declares a C++ thread_local. This runtime frees thread_local blocks
# from its threads library's thread-exit callbacks in no fixed order with their destructors; at
# the end of many UI threads that corrupted the heap (the process ended in an access violation
# with no crash report). Per-thread state goes in platform/ThreadLocal.h's ThreadLocal or
# ThreadValue. The crash stand-in keeps one on purpose.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
found=$(grep -rnE --include='*.cpp' --include='*.h' '^[^/]*\bthread_local\b' \
        platform base text settings widgets search document layout editing view chrome panes \
        options automation frame helper shellext resources tests bench 2>/dev/null | grep -v '^tests/standins/CrashStandin/')
if [ -n "$found" ]; then
  echo "C++ thread_local in program code (use platform::ThreadLocal or ThreadValue):" >&2
  echo "$found" >&2
  exit 1
fi
