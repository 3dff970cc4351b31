#!/usr/bin/env bash
# tools/update-sign.sh refuses to sign a release while the helper carries a development key, and
# signs once the helper carries another key, and only with that key. A list of development keys
# that is missing or has CRLF line ends refuses. Needs openssl, od and xxd, which tools/setup.sh installs; without one it fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "update-sign-check: FAILED: $*"
  exit 1
}
for tool in openssl od xxd; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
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

# A signing key that is not the one the helper carries: every user's helper would refuse the archive.
bash "$here/update-sign.sh" newkey "$work/other.pem" >/dev/null || fail "newkey"
rm -f "$work/Vemo.zip.sig"
out=$(VEMO_RELEASE_KEY_SOURCE="$work/UpdateSignature.cpp" bash "$here/update-sign.sh" sign "$work/other.pem" \
  "$work/Vemo.zip" 2>&1) && fail "signed with a key the helper does not carry"
grep -q "does not match" <<<"$out" || fail "refusal does not say why: $out"
[[ ! -e $work/Vemo.zip.sig ]] || fail "a signature was written with another key"

# The list of development keys missing, or converted to CRLF line ends by a checkout: refused,
# even for a helper that carries a development key (the list could not say so).
mkdir "$work/tools"
cp "$here/update-sign.sh" "$work/tools/"
sed 's/$/\r/' "$here/update-dev-keys.txt" > "$work/crlf.txt"
for list in missing crlf; do
  rm -f "$work/tools/update-dev-keys.txt" "$work/Vemo.zip.sig"
  [[ $list == missing ]] || cp "$work/crlf.txt" "$work/tools/update-dev-keys.txt"
  out=$(VEMO_RELEASE_KEY_SOURCE="$here/../helper/UpdateSignature.cpp" bash "$work/tools/update-sign.sh" sign \
    "$work/key.pem" "$work/Vemo.zip" 2>&1) && fail "signed with the list of development keys $list"
  grep -q "list of development keys" <<<"$out" || fail "refusal with the list $list does not say why: $out"
  [[ ! -e $work/Vemo.zip.sig ]] || fail "a signature was written with the list $list"
done
echo "update-sign-check: passed"
