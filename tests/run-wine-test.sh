#!/usr/bin/env bash
# Runs one test executable under Wine in the prefix that scripts/test.sh prepared.
set -euo pipefail
exe=$1; shift
: "${WINEPREFIX:?run the suite through scripts/test.sh, which prepares the Wine prefix}"
exec wine "$exe" --gtest_color=no "$@"
