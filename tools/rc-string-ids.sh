#!/usr/bin/env bash
# Fails when two string tables of one program give the same string id. The linker merges the
# resource files' blocks of sixteen strings one string at a time; meeting an id given twice it
# says "duplicate string resource", gives up merging the resources and goes on, so texts go
# missing from the program without a failed build.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
status=0
for program in resources/*/; do
  found=$(awk '
    FNR == 1 { inTable = 0 }
    /^#define[ \t]+[A-Za-z_0-9]+[ \t]+[0-9]+/ { value[$2] = $3 }
    /^[ \t]*STRINGTABLE/ { inTable = 1; next }
    inTable && /^[ \t]*END/ { inTable = 0; next }
    inTable && /^[ \t]*[A-Za-z_0-9]+[ \t,]+"/ {
      id = $1; sub(/,$/, "", id)
      if (id in value) id = value[id]
      if (id !~ /^[0-9]+$/) { print "unknown id " $1 " in " FILENAME; next }
      if (id in seen) print "id " id ": " seen[id] " and " FILENAME
      else seen[id] = FILENAME
    }' resources/*.h "$program"*.rc 2>/dev/null | sort -u)
  if [ -n "$found" ]; then
    echo "string tables of $program give an id twice:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status
