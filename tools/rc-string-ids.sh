#!/usr/bin/env bash
# Fails when two string tables of one program give the same string id. The linker merges the
# resource files' blocks of sixteen strings one string at a time; meeting an id given twice it
# says "duplicate string resource", gives up merging the resources and goes on, so texts go
# missing from the program without a failed build.
# Also fails when one block of sixteen ids (id / 16) takes its strings from two .rc files of one
# program: ld crashed on such blocks before. A new string goes into the file that already holds
# its block, or opens a block no file uses. The blocks below were split before this check and
# are known to link; no new block joins them.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
status=0
standing_split="1 2 4 5 6 7 10 11 42 2081 2250"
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
  split=$(awk -v standing="$standing_split" '
    BEGIN { n = split(standing, s, " "); for (i = 1; i <= n; ++i) known[s[i]] = 1 }
    FNR == 1 { inTable = 0 }
    /^#define[ \t]+[A-Za-z_0-9]+[ \t]+[0-9]+/ { value[$2] = $3 }
    /^[ \t]*STRINGTABLE/ { inTable = 1; next }
    inTable && /^[ \t]*END/ { inTable = 0; next }
    inTable && /^[ \t]*[A-Za-z_0-9]+[ \t,]+"/ {
      id = $1; sub(/,$/, "", id)
      if (id in value) id = value[id]
      if (id !~ /^[0-9]+$/) next
      block = int(id / 16)
      if (block in known) next
      if (!(block in owner)) owner[block] = FILENAME
      else if (owner[block] != FILENAME) print "block " block " (ids " block * 16 "-" block * 16 + 15 "): " owner[block] " and " FILENAME " (id " id ")"
    }' resources/*.h "$program"*.rc 2>/dev/null | sort -u)
  if [ -n "$split" ]; then
    echo "string tables of $program split a block of sixteen ids across files:" >&2
    echo "$split" >&2
    status=1
  fi
done
exit $status
