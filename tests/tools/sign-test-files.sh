#!/usr/bin/env bash
# Makes Authenticode test files from one program:
#   sign-test-files.sh <work folder> <program.exe> <signed.exe> [<tampered.exe>]
# A self-signed code-signing certificate is made in the work folder on first
# use. The tampered copy is the signed file with one byte of its code changed
# after signing, so its signature no longer matches.
set -euo pipefail
work=$1 in=$2 signed=$3 tampered=${4:-}
mkdir -p "$work"
if [ ! -f "$work/signer.key" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 \
    -subj "/CN=Updater Test Signer" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/signer.key" -out "$work/signer.crt" 2>/dev/null
fi
rm -f "$signed"
osslsigncode sign -certs "$work/signer.crt" -key "$work/signer.key" \
  -n "Updater test installer" -h sha256 -in "$in" -out "$signed" >/dev/null
if [ -n "$tampered" ]; then
  cp "$signed" "$tampered"
  # Byte 0x400 lies in the first section, which the signature's hash covers.
  orig=$(od -An -tu1 -j 1024 -N 1 "$tampered" | tr -d ' ')
  printf "$(printf '\\%03o' $(( (orig + 1) % 256 )))" |
    dd of="$tampered" bs=1 seek=1024 count=1 conv=notrunc status=none
fi
