#!/usr/bin/env bash
# tools/update-sign.sh refuses to sign a release while the helper carries a development key, and
# signs once the helper carries another key. Needs openssl, od and xxd (skipped, exit 77, without).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "update-sign-check: FAILED: $*"
  exit 1
}
for tool in openssl od xxd; do
  command -v "$tool" >/dev/null || { echo "update-sign-check: SKIPPED: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/update-sign.sh" newkey "$work/key.pem" > "$work/public.txt" || fail "newkey"
printf 'release' > "$work/Vemo.zip"

# The helper as it is in the repository: its key is a development key.
if out=$(bash "$here/update-sign.sh" sign "$work/key.pem" "$work/Vemo.zip" 2>&1); then
  fail "signed while the helper carries the development key"
fi
grep -q "development key" <<<"$out" || fail "refusal does not say why: $out"
[[ ! -e $work/Vemo.zip.sig ]] || fail "a signature was written"

# A helper carrying the new key: the release is signed.
{ echo "constexpr QV_SIGNING_KEY kReleaseKey = {{"; cat "$work/public.txt"; echo "}};"; } > "$work/UpdateSignature.cpp"
VEMO_RELEASE_KEY_SOURCE="$work/UpdateSignature.cpp" bash "$here/update-sign.sh" sign "$work/key.pem" "$work/Vemo.zip" \
  >/dev/null || fail "refused a helper with its own release key"
[[ $(stat -c %s "$work/Vemo.zip.sig") -eq 64 ]] || fail "the signature is not 64 bytes"

# A helper source where no key can be read is refused too.
echo "// nothing here" > "$work/Empty.cpp"
rm -f "$work/Vemo.zip.sig"
VEMO_RELEASE_KEY_SOURCE="$work/Empty.cpp" bash "$here/update-sign.sh" sign "$work/key.pem" "$work/Vemo.zip" \
  >/dev/null 2>&1 && fail "signed without a readable built-in key"
[[ ! -e $work/Vemo.zip.sig ]] || fail "a signature was written without a readable key"
echo "update-sign-check: passed"
