#!/usr/bin/env bash
# Launcher of the end-to-end tests: makes the files the local server offers
# (an Authenticode-signed, an unsigned and a tampered installer stand-in),
# points the prefix's http and https handlers at an argument recorder (so a
# test can see the address the updater opens in "the browser"), then starts
# the local servers and runs the tests (through the fetch tests' launcher).
set -euo pipefail
exe=$1; shift
: "${WINEPREFIX:?run the suite through scripts/test.sh, which prepares the Wine prefix}"
here=$(cd "$(dirname "$0")/.." && pwd)
build_tests=$(dirname "$exe")
files=$(mktemp -d /tmp/updater-e2e.XXXXXX)
trap 'rm -rf "$files"' EXIT

recorder=$build_tests/RecordArguments.exe
"$here/tools/sign-test-files.sh" "$files/signing" "$recorder" "$files/setup.exe" "$files/tampered.exe"
cp "$recorder" "$files/unsigned.exe"

recorder_win="Z:${recorder//\//\\}"
for scheme in http https; do
  wine reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "\"$recorder_win\" \"%1\"" /f >/dev/null 2>&1
done

export UPDATER_TEST_FILES_DIR=$files
exec "$here/servers/http-test-launcher.sh" "$exe" "$@"
