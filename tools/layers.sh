#!/usr/bin/env bash
# Prints every include that points up: a file may include its own folder and the folders on the
# floors below it, nothing above and nothing beside it. Prints nothing when the house is in order.
# A picture for developers, not a gate: it always exits 0. Run from anywhere: bash tools/layers.sh
#
# tests/ mirrors the floors: tests/F may use the floors up to F's and the test folders up to
# tests/F; tests/support, tests/standins and bench/ stand on top and may use anything.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 0

# The floors, bottom first. Folders on one line are peers: they may not include each other;
# what two of them share goes down a floor.
floors='
resources
platform
base
text
settings
widgets
document
search
outline
layout
editing
view
chrome panes options automation
frame
'
# Programs of their own, standing on a floor and included by nothing.
apart='helper:settings shellext:settings'

# Includes that point up on purpose, as "file included-file reason" (one a line).
exceptions='
tests/base/SmallObjectPoolTest.cpp text/CQVLine.h the pool start-up size class is checked against the line record it is made for
'

git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' -- \
    '*.h' '*.cpp' '*.c' '*.rc' |
awk -v floors="$floors" -v apart="$apart" -v exceptions="$exceptions" '
BEGIN {
    n = split(floors, rows, "\n")
    level = 0
    for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        level++
        m = split(rows[i], names, " ")
        for (j = 1; j <= m; j++) floor[names[j]] = level
    }
    top = level + 1
    n = split(apart, pairs, " ")
    for (i = 1; i <= n; i++) {
        split(pairs[i], kv, ":")
        floor[kv[1]] = floor[kv[2]] + 0.5
        alone[kv[1]] = 1
    }
    n = split(exceptions, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        split(rows[i], w, " ")
        excused[w[1] " " w[2]] = 1
    }
}
# The floor of a folder, or of a test folder (tests/F stands on F); "" for a place on top.
function place(path,    parts, k) {
    k = split(path, parts, "/")
    if (parts[1] == "bench") return ""
    if (parts[1] == "tests") {
        if (k < 3 || parts[2] == "support" || parts[2] == "standins" || parts[2] == "compile-fail") return ""
        return (parts[2] in floor) ? floor[parts[2]] : ""
    }
    return (parts[1] in floor) ? floor[parts[1]] : ""
}
function folder(path,    parts) {
    split(path, parts, "/")
    return parts[1] == "tests" ? parts[2] : parts[1]
}
{
    # file:line:#include "target"
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    from = place(file)
    if (from == "") next
    if (substr(target, 1, 6) == "tests/" && folder(target) == "support") next
    to = place(target)
    if (to == "") to = top + 1
    same = folder(file) == folder(target)
    if (same || (to < from && !(folder(target) in alone))) next
    if ((file " " target) in excused) next
    printf "%s:%s: %s\n", file, line, target
}'
# The exceptions are part of the picture, with their reasons.
printf '%s' "$exceptions" | awk 'NF { printf "exception: %s -> %s: ", $1, $2; $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
exit 0
