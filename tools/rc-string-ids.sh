#!/usr/bin/env bash
# Fails when two string tables of one program give the same string id. The linker only warns
# ("duplicate string resource") and keeps one of the two texts, so a status text or tip would be
# lost without a word.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
status=0
for program in resources/*/; do
  dups=$(awk '
    FNR == 1 { inTable = 0 }
    /^#define[ \t]+[A-Za-z_0-9]+[ \t]+[0-9]+/ { value[$2] = $3 }
    /^[ \t]*STRINGTABLE/ { inTable = 1; next }
    inTable && /^[ \t]*END/ { inTable = 0; next }
    inTable && /^[ \t]*[A-Za-z_0-9]+[ \t,]+"/ {
      id = $1; sub(/,$/, "", id)
      if (id in value) id = value[id]
      if (id in seen) print id ": " seen[id] " and " FILENAME
      else seen[id] = FILENAME
    }' resources/*.h "$program"*.rc 2>/dev/null)
  if [ -n "$dups" ]; then
    echo "string ids given twice in $program:" >&2
    echo "$dups" >&2
    status=1
  fi
done
exit $status
