#!/usr/bin/env bash
# Checks tools/wineprefix.sh with a stand-in for Wine: a first boot that fails is tried once
# more, and every failure says which step failed and shows what Wine printed.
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
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/bin/wineserver"
chmod +x "$work/bin/wine" "$work/bin/wineserver"

bad=0
# boot behaviour, reg behaviour, expected exit (0 or 1), text the messages must hold
cases=(
  "fail-once ok 0 trying once more"
  "fail ok 1 failed twice"
  "fail ok 1 wineboot: boom"
  "ok fail 1 FontSubstitutes"
)
n=0
for c in "${cases[@]}"; do
  read -r boot regs want text <<<"$c"
  n=$((n + 1))
  state="$work/state$n"
  mkdir -p "$state"
  out=$(FAKE_BOOT=$boot FAKE_REG=$regs FAKE_STATE=$state VEMO_WINE="$work/bin/wine" PATH="$work/bin:$PATH" \
        VEMO_WINEPREFIX="$work/prefix$n" bash "$here/wineprefix.sh" 2>&1)
  rc=$?
  got=0
  [ $rc -ne 0 ] && got=1
  if [ "$got" != "$want" ] || ! grep -qF "$text" <<<"$out"; then
    echo "setup-check: boot $boot, reg $regs: expected exit $want and \"$text\", got exit $rc:"
    echo "$out" | sed 's/^/    /'
    bad=1
  elif [ "$want" = 0 ] && [ "$(cat "$work/prefix$n/.vemo-ready" 2>/dev/null)" = "" ]; then
    echo "setup-check: boot $boot: the prefix was not marked ready"
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "setup-check: all ${#cases[@]} cases as expected"
exit $bad
