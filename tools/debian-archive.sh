#!/usr/bin/env bash
# Prints the Debian archive this machine installs from, as "URI SUITE KEYRING" (KEYRING is "-"
# when the entry names no key file: apt's own trusted keys then check it), so that tools/setup.sh
# can ask the same archive for a source package. Reads both layouts a Debian 12 machine can have:
# the deb822 files of sources.list.d (debian.sources, as the installer writes them) and the
# one-line /etc/apt/sources.list (as debootstrap and many older installs write it). When neither
# names the archive of this release, says so with the line to add, and exits 1.
# A suite may also be named by its class ("stable") when apt's downloaded Release file of that
# suite says it is this release.
# VEMO_APT_ETC, VEMO_APT_LISTS and VEMO_CODENAME stand in for /etc/apt, /var/lib/apt/lists and the
# release where the script is checked (tools/setup-check.sh).
set -uo pipefail
etc=${VEMO_APT_ETC:-/etc/apt}
lists=${VEMO_APT_LISTS:-/var/lib/apt/lists}
codename=${VEMO_CODENAME:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}
codename=${codename:-bookworm}

# The names this release goes by: its codename, and each suite whose Release file names it.
names=$codename
for release in "$lists"/*Release; do
  [ -f "$release" ] || continue
  head -c 1048576 "$release" | grep -qx "Codename: $codename" || continue
  alias=$(head -c 1048576 "$release" | sed -n 's/^Suite: *\([^ ]*\) *$/\1/p' | head -n 1)
  [ -n "$alias" ] && names="$names $alias"
done

# deb822 stanzas: Types holds "deb", Components holds "main", Suites holds this release.
from_deb822() {
  awk -v want="$codename" -v names="$names" '
    function ours(list,    n, i, s) {
      n = split(list, s, " ")
      for (i = 1; i <= n; i++) if (index(" " names " ", " " s[i] " ")) return 1
      return 0
    }
    function flush() {
      if (types ~ /(^| )deb( |$)/ && comps ~ /(^| )main( |$)/ && ours(suites) &&
          enabled != "no" && uri != "") {
        print uri, want, (key ~ /^\// ? key : "-"); found = 1; exit
      }
      types = comps = suites = uri = key = enabled = ""
    }
    BEGIN { RS = ""; FS = "\n" }
    {
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^[ \t#]/ || index($i, ":") == 0) continue
        name = tolower(substr($i, 1, index($i, ":") - 1))
        value = substr($i, index($i, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value); gsub(/[ \t]+/, " ", value)
        if (name == "types") types = value
        else if (name == "uris") { split(value, u, " "); uri = u[1] }
        else if (name == "suites") suites = value
        else if (name == "components") comps = value
        else if (name == "signed-by") key = value
        else if (name == "enabled") enabled = tolower(value)
      }
      flush()
    }
    END { exit found ? 0 : 1 }' "$1"
}

# One-line entries: "deb [options] URI SUITE COMPONENT...", the options in brackets.
from_one_line() {
  awk -v want="$codename" -v names="$names" '
    /^[ \t]*deb[ \t]/ {
      line = $0; sub(/#.*/, "", line); sub(/^[ \t]*deb[ \t]+/, "", line)
      key = "-"
      if (substr(line, 1, 1) == "[") {
        close_at = index(line, "]"); if (close_at == 0) next
        n = split(substr(line, 2, close_at - 2), opts, /[ \t]+/)
        for (i = 1; i <= n; i++) if (opts[i] ~ /^signed-by=\//) key = substr(opts[i], 11)
        line = substr(line, close_at + 1)
      }
      n = split(line, f, /[ \t]+/)
      if (f[1] == "") { for (i = 1; i < n; i++) f[i] = f[i + 1]; n-- }
      if (!index(" " names " ", " " f[2] " ")) next
      for (i = 3; i <= n; i++) if (f[i] == "main") { print f[1], want, key; found = 1; exit }
    }
    END { exit found ? 0 : 1 }' "$1"
}

for f in "$etc/sources.list.d/debian.sources" "$etc/sources.list" "$etc"/sources.list.d/*.sources \
         "$etc"/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  case "$f" in
    *.sources) from_deb822 "$f" && exit 0 ;;
    *) from_one_line "$f" && exit 0 ;;
  esac
done

cat >&2 <<EOF
setup: found no Debian package source for this release ($codename, component main) in
setup: $etc/sources.list.d/debian.sources, $etc/sources.list or the other files of $etc/sources.list.d.
setup: The packages and the zlib sources come from Debian's archive. Add this line to
setup: $etc/sources.list and run the command again:
setup:     deb http://deb.debian.org/debian $codename main
EOF
exit 1
