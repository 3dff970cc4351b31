#!/usr/bin/env bash
# Checks tools/wineprefix.sh with a stand-in for Wine: a first boot that fails is tried once
# more, every failure says which step failed and shows what Wine printed, and a machine without
# Wine's own fonts is told which package brings them. Then checks that
# tools/debian-archive.sh finds the Debian archive in either layout of apt's sources, and says
# what to add when there is none, that two runs of tools/ctest-wine.sh on one prefix take
# turns, that tools/wine-test.sh names the test a hung program was in, and that a test program
# run by hand takes its turn too, in a folder of its own, from a program folder of its own.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# The stand-in loader: "wineboot -i" and "reg add" behave as FAKE_BOOT and FAKE_REG ask.
cat >"$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
case "$1" in
  wineboot)
    tries=$(( $(cat "$FAKE_STATE/boots" 2>/dev/null || echo 0) + 1 ))
    echo "$tries" >"$FAKE_STATE/boots"
    if [ "$FAKE_BOOT" = fail ] || { [ "$FAKE_BOOT" = fail-once ] && [ "$tries" = 1 ]; }; then
      echo "wineboot: boom"
      exit 1
    fi
    mkdir -p "$WINEPREFIX" && touch "$WINEPREFIX/system.reg" ;;
  reg)
    [ "$FAKE_REG" = fail ] && { echo "reg: refused"; exit 1; } ;;
esac
exit 0
STANDIN
# The stand-in server notes each "wineserver -k" in FAKE_RUNS, when that is set.
printf '#!/usr/bin/env bash\n[ "$1" = -k ] && [ -n "${FAKE_RUNS:-}" ] && echo kill >>"$FAKE_RUNS"\nexit 0\n' \
  >"$work/bin/wineserver"
chmod +x "$work/bin/wine" "$work/bin/wineserver"

bad=0
# Wine's fonts as the package fonts-wine lays them out, and a machine without them.
mkdir -p "$work/wine-fonts" "$work/no-wine-fonts"
touch "$work/wine-fonts/marlett.ttf"

# boot behaviour, reg behaviour, Wine's fonts (present or missing), expected exit (0 or 1), text
# the messages must hold
cases=(
  "fail-once ok present 0 trying once more"
  "fail ok present 1 failed twice"
  "fail ok present 1 wineboot: boom"
  "ok fail present 1 FontSubstitutes"
  "ok ok missing 1 install the package fonts-wine"
)
n=0
for c in "${cases[@]}"; do
  read -r boot regs fonts want text <<<"$c"
  n=$((n + 1))
  state="$work/state$n"
  mkdir -p "$state"
  fontdir="$work/wine-fonts"
  [ "$fonts" = missing ] && fontdir="$work/no-wine-fonts"
  out=$(FAKE_BOOT=$boot FAKE_REG=$regs FAKE_STATE=$state VEMO_WINE="$work/bin/wine" PATH="$work/bin:$PATH" \
        VEMO_WINE_FONTS="$fontdir" VEMO_WINEPREFIX="$work/prefix$n" bash "$here/wineprefix.sh" 2>&1)
  rc=$?
  got=0
  [ $rc -ne 0 ] && got=1
  if [ "$got" != "$want" ] || ! grep -qF "$text" <<<"$out"; then
    echo "setup-check: boot $boot, reg $regs, Wine's fonts $fonts: expected exit $want and \"$text\", got exit $rc:"
    echo "$out" | sed 's/^/    /'
    bad=1
  elif [ "$want" = 0 ] && [ "$(cat "$work/prefix$n/.vemo-ready" 2>/dev/null)" = "" ]; then
    echo "setup-check: boot $boot: the prefix was not marked ready"
    bad=1
  fi
done

# tools/debian-archive.sh on the two layouts of apt's sources: a folder per case under $work/apt.
# Each case: its files as "name|content" pairs (content with \n), the expected output (or
# "fails: TEXT" when it must fail and say TEXT).
archive_case() {
  local name=$1 want=$2
  shift 2
  local etc="$work/apt/$name"
  mkdir -p "$etc/sources.list.d" "$etc/lists"
  for file in "$@"; do
    printf '%b' "${file#*|}" >"$etc/${file%%|*}"
  done
  local out rc
  out=$(VEMO_APT_ETC=$etc VEMO_APT_LISTS=$etc/lists VEMO_CODENAME=bookworm bash "$here/debian-archive.sh" 2>&1)
  rc=$?
  if [[ "$want" == fails:* ]]; then
    [ $rc -ne 0 ] && grep -qF "${want#fails: }" <<<"$out" && return
  elif [ $rc -eq 0 ] && [ "$out" = "$want" ]; then
    return
  fi
  echo "setup-check: sources $name: expected \"$want\", got exit $rc:"
  echo "$out" | sed 's/^/    /'
  bad=1
}
archive_case deb822 "http://deb.debian.org/debian bookworm /usr/share/keyrings/debian-archive-keyring.gpg" \
  "sources.list.d/debian.sources|Types: deb\n# a mirror note\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\n"
archive_case one-line "http://deb.debian.org/debian bookworm -" \
  "sources.list|deb http://deb.debian.org/debian bookworm main\n"
archive_case one-line-options "http://ftp.jp.debian.org/debian/ bookworm /usr/share/keyrings/k.gpg" \
  "sources.list|# deb cdrom:[Debian GNU/Linux 12]/ bookworm main\ndeb http://security.debian.org/debian-security bookworm-security main\ndeb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://ftp.jp.debian.org/debian/ bookworm contrib main # the mirror\n"
archive_case disabled-stanza "http://b.example/debian bookworm -" \
  "sources.list.d/debian.sources|Types: deb\nURIs: http://a.example/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n\nTypes: deb-src deb\nURIs: http://b.example/debian\nSuites: bookworm\nComponents: main non-free\n"
archive_case stable-is-this-release "http://deb.debian.org/debian bookworm -" \
  "sources.list|deb http://deb.debian.org/debian stable main\n" \
  "lists/deb.debian.org_debian_dists_stable_InRelease|-----BEGIN PGP SIGNED MESSAGE-----\nOrigin: Debian\nSuite: stable\nCodename: bookworm\n"
archive_case stable-is-a-later-release "fails: deb http://deb.debian.org/debian bookworm main" \
  "sources.list.d/debian.sources|Types: deb\nURIs: http://deb.debian.org/debian\nSuites: stable\nComponents: main\n" \
  "lists/deb.debian.org_debian_dists_stable_InRelease|Origin: Debian\nSuite: stable\nCodename: trixie\n"
archive_case none "fails: deb http://deb.debian.org/debian bookworm main" \
  "sources.list|# deb http://deb.debian.org/debian bookworm main\n" \
  "sources.list.d/nodesource.sources|Types: deb\nURIs: https://deb.nodesource.com/node_20.x\nSuites: nodistro\nComponents: main\n"

# tools/ctest-wine.sh: two runs on one prefix take turns, the second neither sharing the first's
# server nor ending it early. A copy of the scripts runs with stand-ins for Wine and CTest; each
# stand-in CTest notes its start and end.
tree="$work/tree"
mkdir -p "$tree/tools" "$tree/build/x64" "$work/ctest-bin"
cp "$here/ctest-wine.sh" "$here/wine-env.sh" "$here/wine-turn.sh" "$here/wine-test.sh" "$tree/tools/"
printf '#!/usr/bin/env bash\necho "start $1" >>"$FAKE_RUNS"\nsleep 2\necho "end $1" >>"$FAKE_RUNS"\n' \
  >"$work/ctest-bin/ctest"
chmod +x "$work/ctest-bin/ctest"
runs="$work/runs"
for run in 1 2; do
  FAKE_RUNS=$runs VEMO_WINE="$work/bin/wine" PATH="$work/ctest-bin:$work/bin:$PATH" \
    VEMO_WINEPREFIX="$work/shared-prefix" bash "$tree/tools/ctest-wine.sh" --run$run >/dev/null 2>&1 &
done
wait
order=$(grep -v '^kill' "$runs" 2>/dev/null | sed 's/ .*//' | tr '\n' ' ')
if [ "$order" != "start end start end " ]; then
  echo "setup-check: two test runs on one Wine prefix overlapped (CTest calls: ${order:-none})"
  bad=1
fi

# tools/wine-test.sh: a program that hangs is stopped and the test it hung in named; a brief run
# shows a failure but not the tests that passed.
cat >"$work/bin/gtest-program" <<'STANDIN'
#!/usr/bin/env bash
echo "[ RUN      ] Suite.Passes"
echo "[       OK ] Suite.Passes (1 ms)"
echo "[ RUN      ] Suite.Fails"
echo "here.cpp:1: Failure"
echo "[  FAILED  ] Suite.Fails (1 ms)"
echo "[ RUN      ] Suite.Hangs"
exec sleep 60
STANDIN
chmod +x "$work/bin/gtest-program"
out=$(VEMO_WINE="$work/bin/gtest-program" VEMO_TEST_TIME_LIMIT=2 VEMO_WINEPREFIX="$work/shared-prefix" \
  VEMO_WINE_TURN="$work/shared-prefix" bash "$tree/tools/wine-test.sh" program.exe --gtest_brief=1 2>&1)
case "$out" in
  *"was in Suite.Hangs when it was stopped"*"no end within 2 s"*) ;;
  *) echo "setup-check: the test runner did not name the test a hung program was in:"; echo "$out"; bad=1 ;;
esac
case "$out" in
  *"Suite.Passes"*) echo "setup-check: a brief run showed a test that passed:"; echo "$out"; bad=1 ;;
  *"here.cpp:1: Failure"*) ;;
  *) echo "setup-check: a brief run hid a failure:"; echo "$out"; bad=1 ;;
esac
# A program that ends without writing its result is named with the test it ended in.
cat >"$work/bin/gtest-program" <<'STANDIN'
#!/usr/bin/env bash
echo "[ RUN      ] Suite.Dies"
exit 3
STANDIN
out=$(VEMO_WINE="$work/bin/gtest-program" VEMO_WINEPREFIX="$work/shared-prefix" \
  VEMO_WINE_TURN="$work/shared-prefix" bash "$tree/tools/wine-test.sh" program.exe --gtest_brief=1 2>&1)
case "$out" in
  *"was in Suite.Dies when it ended"*"no test result written (exit code 3)"*) ;;
  *) echo "setup-check: the test runner did not name the test a program ended in:"; echo "$out"; bad=1 ;;
esac

# A test program run by hand while a test run goes on waits for its turn: the run's closing
# "wineserver -k" would end it, and a program whose server ends exits with code 0 and no result.
# The stand-in program notes its start and end, writes a complete result where the runner asks,
# and fails when its temporary folder holds what an earlier run left ("FAKE_LEAVE=1" leaves
# something and fails).
cat >"$work/bin/gtest-program" <<'STANDIN'
#!/usr/bin/env bash
[ "$1" = cmd ] && exit 0
unix() { local p=${1#Z:}; echo "${p//\\//}"; }
temp=$(unix "$VEMO_TEST_TEMP")
echo "start program" >>"$FAKE_RUNS"
sleep 2
echo "end program" >>"$FAKE_RUNS"
[ -e "$temp/leftover" ] && { echo "an earlier run's leftover"; exit 1; }
[ "${FAKE_LEAVE:-0}" = 1 ] && { touch "$temp/leftover"; exit 1; }
for a in "$@"; do
  case "$a" in --gtest_output=xml:*) xml=$(unix "${a#--gtest_output=xml:}") ;; esac
done
printf '<testsuites tests="1" failures="0" errors="0">\n</testsuites>\n' >"$xml"
STANDIN
: >"$runs"
before=$(ls "$tree/build/test-runs")
FAKE_RUNS=$runs VEMO_WINE="$work/bin/gtest-program" PATH="$work/ctest-bin:$work/bin:$PATH" \
  VEMO_WINEPREFIX="$work/shared-prefix" bash "$tree/tools/ctest-wine.sh" >/dev/null 2>&1 &
ctest_run=$!
# The by-hand run starts once the test run is under way.
for _ in $(seq 100); do grep -q start "$runs" && break; sleep 0.1; done
out=$(FAKE_RUNS=$runs VEMO_WINE="$work/bin/gtest-program" PATH="$work/bin:$PATH" \
      VEMO_WINEPREFIX="$work/shared-prefix" bash "$tree/tools/wine-test.sh" program.exe 2>&1)
rc=$?
wait $ctest_run
# Each start is followed by its own end, with no server ended in between.
interleaved=$(awk '/^start/ { if (open) bad = 1; open = 1; next } /^end/ { open = 0; next } open { bad = 1 }
                   END { print bad + 0 }' "$runs")
if [ $rc -ne 0 ] || [ "$interleaved" != 0 ]; then
  echo "setup-check: a test program run by hand during a test run did not wait for its turn (exit $rc):"
  sed 's/^/    /' "$runs"
  echo "$out" | sed 's/^/    /'
  bad=1
fi
# A passed run leaves no folder; a failed one keeps its folder, and a later run does not see it.
if [ "$(ls "$tree/build/test-runs")" != "$before" ]; then
  echo "setup-check: a passed run left its folder: $(ls "$tree/build/test-runs")"
  bad=1
fi
out=$(FAKE_LEAVE=1 FAKE_RUNS=$runs VEMO_WINE="$work/bin/gtest-program" PATH="$work/bin:$PATH" \
      VEMO_WINEPREFIX="$work/shared-prefix" bash "$tree/tools/wine-test.sh" program.exe 2>&1)
kept=$(sed -n 's/^wine-test: what the run left is kept in //p' <<<"$out")
if [ -z "$kept" ] || [ ! -e "$kept/temp/leftover" ]; then
  echo "setup-check: a failed run did not keep its folder:"; echo "$out" | sed 's/^/    /'; bad=1
fi
out=$(FAKE_RUNS=$runs VEMO_WINE="$work/bin/gtest-program" PATH="$work/bin:$PATH" \
      VEMO_WINEPREFIX="$work/shared-prefix" bash "$tree/tools/wine-test.sh" program.exe 2>&1) ||
  { echo "setup-check: a run met what an earlier run left:"; echo "$out" | sed 's/^/    /'; bad=1; }

# A test program runs from a program folder of its own, its current folder, with the built
# programs, stand-ins and shipped settings beside it; the editor's settings folder lies below it.
# What one run leaves or changes there, the next run does not meet, and the build folder stays as
# it was built (the stand-in fails on a settings folder it finds, or a shipped file changed).
built="$tree/build/x64"
mkdir -p "$built/standins/Sub" "$built/ctags" "$built/Format" "$built/resources" "$built/users/me"
touch "$built/probe_tests.exe" "$built/Vemo.exe" "$built/Helper.dll" "$built/standins/Sub/Sub.exe" \
  "$built/ctags/ctags.exe" "$built/Format/Standard.ini" "$built/resources/skin.ini" "$built/users/me/log.txt"
cat >"$work/bin/gtest-program" <<'STANDIN'
#!/usr/bin/env bash
unix() { local p=${1#Z:}; echo "${p//\\//}"; }
here=$(dirname "$1")
[ "$here" = "$PWD" ] || { echo "started in $PWD, not beside the program in $here"; exit 1; }
for f in Vemo.exe Helper.dll standins/Sub/Sub.exe ctags/ctags.exe Format/Standard.ini resources/skin.ini; do
  [ -f "$here/$f" ] || { echo "no $f beside the program"; exit 1; }
done
[ -e "$here/users" ] && { echo "met a settings folder beside the program"; exit 1; }
[ -s "$here/Format/Standard.ini" ] && { echo "met a changed shipped file"; exit 1; }
mkdir -p "$here/users/me" && echo run >"$here/users/me/log.txt"
echo changed >>"$here/Format/Standard.ini"
touch "$here/standins/Sub/left"
for a in "$@"; do
  case "$a" in --gtest_output=xml:*) xml=$(unix "${a#--gtest_output=xml:}") ;; esac
done
printf '<testsuites tests="1" failures="0" errors="0">\n</testsuites>\n' >"$xml"
STANDIN
for run in 1 2; do
  out=$(VEMO_WINE="$work/bin/gtest-program" VEMO_WINEPREFIX="$work/shared-prefix" \
        VEMO_WINE_TURN="$work/shared-prefix" bash "$tree/tools/wine-test.sh" "$built/probe_tests.exe" 2>&1) ||
    { echo "setup-check: run $run did not have a program folder of its own:"; echo "$out" | sed 's/^/    /'; bad=1; }
done
if [ -s "$built/users/me/log.txt" ] || [ -s "$built/Format/Standard.ini" ] || [ -e "$built/standins/Sub/left" ]; then
  echo "setup-check: a run changed the build folder"
  bad=1
fi

[ $bad -eq 0 ] && echo "setup-check: all ${#cases[@]} Wine prefix cases, the apt source cases, the test run turns, the reports of hung and ended tests, the runs by hand and their program folders as expected"
exit $bad
