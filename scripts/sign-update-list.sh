#!/usr/bin/env bash
# Signs an update list for publishing.
# Usage: scripts/sign-update-list.sh PRIVATE_KEY.pem LIST > SIGNED_LIST
#
# The key is an Ed25519 private key (openssl genpkey -algorithm ed25519). Any
# "Signature" line the list already has is dropped, so a list may be signed
# again after an edit; the signature is made over the remaining bytes exactly
# (line endings kept) and appended as the last line, "Signature: <base64>".
# The program checks the same bytes: the list without its Signature line (see
# docs/file-formats.md).
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 PRIVATE_KEY.pem LIST > SIGNED_LIST" >&2
  exit 2
fi
key=$1
list=$2
[[ -r $key ]] || { echo "cannot read the key $key" >&2; exit 1; }
[[ -r $list ]] || { echo "cannot read the list $list" >&2; exit 1; }
body=$(mktemp)
trap 'rm -f "$body"' EXIT
# Bytes as they are (C locale); a last line without its newline gets one, so
# that the signature line starts a line of its own.
LC_ALL=C awk '{ line = tolower($0); sub(/\r$/, "", line)
               if (line ~ /^[ \t]*signature[ \t]*:/) next
               print }' "$list" >"$body"
grep -qi '^[[:space:]]*version[[:space:]]*:' "$body" || { echo "the list names no Version" >&2; exit 1; }
signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$body" | base64 -w0)
[[ -n $signature ]] || { echo "signing failed" >&2; exit 1; }
cat "$body"
printf 'Signature: %s\n' "$signature"
