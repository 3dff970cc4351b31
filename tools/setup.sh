#!/usr/bin/env bash
# Installs everything Vemo's build and tests need on a Debian 12 machine (as root),
# and fetches the minizip sources from Debian's zlib source package.
# Safe to run again: each step checks whether it is already done. A step that fails says which
# one it was.
set -Eeuo pipefail
doing="starting"
say() { echo "setup: $*"; }
# Said once, by the script itself: a command substitution that fails also trips the trap in its
# own subshell.
trap 'rc=$?; [ "$BASH_SUBSHELL" = 0 ] && echo "setup: $doing failed (exit code $rc)" >&2' ERR
top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/.deps"
doing="making the folder $deps"
mkdir -p "$deps"

export DEBIAN_FRONTEND=noninteractive

doing="checking the installed packages (dpkg-query)"
need_install=0
pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
      googletest libboost1.81-dev libz-mingw-w64-dev
      wine wine64 fonts-wine xvfb xauth xclip xdotool imagemagick fonts-ipafont-gothic locales
      dpkg-dev bzip2 xz-utils ca-certificates git universal-ctags python3
      cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils fonts-vlgothic
      fonts-dejavu-core fonts-dejavu-extra openssl xxd)
for p in "${pkgs[@]}" wine32:i386; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need_install=1
done
# Both the packages and the minizip sources come from the Debian archive the machine uses.
archive=""
if [ "$need_install" = 1 ] || [ ! -f "$deps/minizip/unzip.c" ]; then
  doing="finding the Debian archive in the apt sources (tools/debian-archive.sh)"
  archive=$(bash "$top/tools/debian-archive.sh")
fi
if [ "$need_install" = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: installing the packages needs root: run the command again as root (for example with sudo)." >&2
    exit 1
  fi
  doing="adding the i386 architecture (dpkg --add-architecture)"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  doing="updating the package lists (apt-get update)"
  say "$doing"
  apt-get update -qq
  # wine32 must be present before any Wine prefix is created.
  doing="installing the packages (apt-get install)"
  say "installing the packages: about 550 MB to download, several minutes"
  # apt's own progress, through its status descriptor, shortened to a line every tenth.
  apt-get install -y -qq --no-install-recommends -o APT::Status-Fd=3 "${pkgs[@]}" wine32:i386 3>&1 >/dev/null |
    awk -F: '$1 == "dlstatus" || $1 == "pmstatus" {
               what = $1 == "dlstatus" ? "downloading" : "unpacking and setting up"
               step = int($3 / 10)
               if (what != last || step > shown) { printf "setup:   %s, %d%%\n", what, step * 10; fflush(); shown = step; last = what }
             }'
fi

# Japanese locale, so that Wine runs with ANSI code page 932.
doing="making the ja_JP.UTF-8 locale (locale-gen)"
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf8$'; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: making the ja_JP.UTF-8 locale needs root: run the command again as root (for example with sudo)." >&2
    exit 1
  fi
  say "$doing"
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

# Only the boost headers go on the include path, never all of /usr/include.
doing="linking the boost headers into $deps/boost-include"
mkdir -p "$deps/boost-include"
ln -sfn /usr/include/boost "$deps/boost-include/boost"

# minizip from Debian's zlib source package, through a private apt folder so the
# system's apt setup stays untouched.
if [ ! -f "$deps/minizip/unzip.c" ]; then
  doing="preparing the private apt folder for the zlib sources"
  apt_dir="$deps/apt"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
  read -r uri suite keyring <<<"$archive"
  {
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite"
    # Without a key file of its own the entry is checked with apt's trusted keys.
    [ "$keyring" = - ] || printf 'Signed-By: %s\n' "$keyring"
  } > "$apt_dir/sources.list.d/src.sources"
  # The folder lies in the checkout, which apt's own user may not reach (under /root, say): the
  # download runs as root, as apt would do anyway after a warning.
  aopts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  doing="reading the source package lists (apt-get update)"
  say "downloading Debian's zlib sources for minizip"
  apt-get "${aopts[@]}" update -qq
  doing="downloading the zlib source package (apt-get source)"
  (cd "$deps/src" && apt-get "${aopts[@]}" source --download-only -qq zlib >/dev/null)
  doing="unpacking minizip from the zlib sources"
  tarball=$(ls "$deps"/src/zlib_*.orig.tar.* | head -n 1)
  rm -rf "$deps/src/unpacked" && mkdir -p "$deps/src/unpacked"
  tar -xf "$tarball" -C "$deps/src/unpacked"
  mz=$(find "$deps/src/unpacked" -type d -path '*contrib/minizip' | head -n 1)
  mkdir -p "$deps/minizip"
  cp "$mz"/{unzip.c,unzip.h,ioapi.c,ioapi.h,iowin32.c,iowin32.h,zip.c,zip.h,crypt.h} "$deps/minizip/"
fi
# The printer queue the print test prints through: CUPS with the cups-pdf printer. Without
# systemd the scheduler is started here; a machine where it cannot run skips that one test.
# This system's own scheduler is asked through its socket: without one, lpstat turns to
# localhost:631, where a container or chroot sharing another system's network finds that
# system's scheduler, which prints into that system's folders.
cups=(-h /run/cups/cups.sock)
doing="starting the CUPS scheduler (cupsd)"
if ! LC_ALL=C lpstat "${cups[@]}" -r 2>/dev/null | grep -q 'is running'; then
  say "$doing"
  /usr/sbin/cupsd || echo "setup: the CUPS scheduler did not start; the printer-queue test will be skipped" >&2
  for _ in $(seq 1 50); do
    LC_ALL=C lpstat "${cups[@]}" -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.1
  done
fi
doing="adding the PDF printer queue VemoPDF (lpadmin)"
if ! lpstat "${cups[@]}" -p VemoPDF >/dev/null 2>&1; then
  say "$doing"
  lpadmin "${cups[@]}" -p VemoPDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null ||
    echo "setup: the printer queue VemoPDF could not be added; the printer-queue test will be skipped" >&2
fi
echo "setup: done"
