#!/usr/bin/env bash
# Signs an update archive for the helper, which installs only archives whose signature its
# built-in public key verifies (ECDSA on the P-256 curve over the archive's SHA-256).
#
#   tools/update-sign.sh sign <private-key.pem> <archive.zip>
#       writes <archive.zip>.sig: the signature's r and s, 32 bytes each, big-endian (64 bytes);
#       publish it beside the archive on the update server.
#   tools/update-sign.sh newkey <private-key.pem>
#       makes a new key pair (the file must not exist yet) and prints its public key.
#   tools/update-sign.sh pubkey <private-key.pem>
#       prints the public key as the lines of kReleaseKey in helper/UpdateSignature.cpp.
#
# The private key never goes into the repository: keep it offline, readable by the releaser only.
#
# `sign` refuses while the helper's built-in key (kReleaseKey in helper/UpdateSignature.cpp, or the
# file VEMO_RELEASE_KEY_SOURCE names) is one of the development keys listed in
# tools/update-dev-keys.txt: a release built now would install archives signed with a key whose
# private half is not kept safe. Put the release key in first. It also refuses when that list
# cannot be read or has CRLF line ends, and when the signing key is not the helper's built-in key.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

die() { echo "update-sign: $*" >&2; exit 1; }

# The public point of a key: 64 bytes X then Y, as hexadecimal.
public_hex() {
  openssl ec -in "$1" -pubout -outform DER 2>/dev/null | tail -c 65 | od -An -v -tx1 | tr -d ' \n' | cut -c3-
}

print_key() {
  local hex
  hex=$(public_hex "$1")
  [[ ${#hex} -eq 128 ]] || die "not a P-256 key: $1"
  echo "// X"
  echo "${hex:0:64}" | sed 's/../0x&, /g; s/, $/,/' | fold -w 96 | sed "s/ $//"
  echo "// Y"
  echo "${hex:64:64}" | sed 's/../0x&, /g; s/, $/,/' | fold -w 96 | sed "s/ $//"
}

# The helper's built-in public key, as 128 hexadecimal digits (X then Y).
built_in_key() {
  local source=${VEMO_RELEASE_KEY_SOURCE:-$here/../helper/UpdateSignature.cpp}
  [[ -f $source ]] || die "no helper source to read the built-in key from: $source"
  sed -n '/kReleaseKey = {{/,/}};/p' "$source" | grep -o '0x[0-9a-fA-F][0-9a-fA-F]' | sed 's/^0x//' | tr -d '\n' \
    | tr 'A-F' 'a-f'
}

# An INTEGER of the DER signature as exactly 32 bytes of hexadecimal.
fixed32() {
  local hex=${1#"${1%%[!0]*}"}
  (( ${#hex} <= 64 )) || die "signature value too long"
  printf '%064s' "$hex" | tr ' ' 0
}

for tool in openssl od; do
  command -v "$tool" >/dev/null || die "$tool is needed (apt-get install $tool)"
done
[[ ${1:-} != sign ]] || command -v xxd >/dev/null || die "xxd is needed to sign (apt-get install xxd)"

case "${1:-}" in
newkey)
  [[ $# -eq 2 ]] || die "usage: $0 newkey <private-key.pem>"
  [[ ! -e $2 ]] || die "$2 exists; not overwritten"
  (umask 077; openssl ecparam -name prime256v1 -genkey -noout -out "$2")
  print_key "$2"
  ;;
pubkey)
  [[ $# -eq 2 ]] || die "usage: $0 pubkey <private-key.pem>"
  print_key "$2"
  ;;
sign)
  [[ $# -eq 3 ]] || die "usage: $0 sign <private-key.pem> <archive.zip>"
  key=$2 archive=$3
  [[ -f $archive ]] || die "no archive: $archive"
  helper_key=$(built_in_key)
  [[ ${#helper_key} -eq 128 ]] || die "the helper's built-in key (kReleaseKey) could not be read"
  # The list is read whole first: a list that is missing or unreadable refuses, and so does one
  # with CRLF line ends (a checkout that converted them), whose keys would match nothing.
  dev_list=$here/update-dev-keys.txt
  [[ -f $dev_list && -r $dev_list ]] || die "the list of development keys cannot be read: $dev_list"
  dev_keys=$(<"$dev_list") || die "the list of development keys cannot be read: $dev_list"
  [[ $dev_keys != *$'\r'* ]] || die "the list of development keys has CRLF line ends: $dev_list (check it out with LF line ends)"
  while IFS= read -r line; do
    line=${line//[[:space:]]/}
    if [[ $line != \#* && ${line,,} == "$helper_key" ]]; then
      die "the helper still carries a development key (kReleaseKey in helper/UpdateSignature.cpp); put the release key in (see README) and build again before signing a release"
    fi
  done <<<"$dev_keys"
  # Every user's helper refuses an archive signed with another key as tampered with.
  signing_key=$(public_hex "$key")
  [[ ${#signing_key} -eq 128 ]] || die "not a P-256 key: $key"
  [[ $signing_key == "$helper_key" ]] \
    || die "the signing key does not match the helper's built-in key (kReleaseKey); every helper would refuse this archive"
  der=$(mktemp)
  trap 'rm -f "$der"' EXIT
  openssl dgst -sha256 -sign "$key" -out "$der" "$archive"
  mapfile -t values < <(openssl asn1parse -inform DER -in "$der" | sed -n 's/.*prim: INTEGER *://p')
  [[ ${#values[@]} -eq 2 ]] || die "unexpected signature from openssl"
  r=$(fixed32 "${values[0]}")
  s=$(fixed32 "${values[1]}")
  echo -n "$r$s" | xxd -r -p > "$archive.sig.part"
  [[ $(stat -c %s "$archive.sig.part") -eq 64 ]] || die "signature not 64 bytes"
  # Checked with openssl against the key's public half before it is published.
  openssl dgst -sha256 -verify <(openssl ec -in "$key" -pubout 2>/dev/null) -signature "$der" "$archive" >/dev/null \
    || die "the signature does not verify"
  mv -f "$archive.sig.part" "$archive.sig"
  echo "signed: $archive.sig"
  ;;
*)
  die "usage: $0 sign <private-key.pem> <archive.zip> | newkey <private-key.pem> | pubkey <private-key.pem>"
  ;;
esac
